// qscheck: lists the environment until an entry mentions QSPOOL.
#include <string>
#include <string_view>

#include "common/standard_options.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/session.h"

namespace {

constexpr std::size_t kTextMax = 255;

void WriteCheckUsage() {
    StdoutWrite(R"(Usage: qscheck
List the environment, one NAME=value a line, until an entry mentions QSPOOL,
the variable that names a directory where qspool and qssetup look for
QSCONFIG.CFG.

  -h, --help     show this text and exit
  -V, --version  show the version and exit

Environment:
  QSPOOL  the directory of the configuration file

Exit status: always 0.

See qscheck(1).
)");
}

}  // namespace

// Any other parameters are ignored: the checker takes none.
int main(int argc, char** argv) {
    if (AnswerStandardOption(argc, argv, "qscheck", WriteCheckUsage)) return 0;
    // Only for SIGPIPE and the heap handler: qscheck | head must still end with 0.
    StartSession();
    StdoutWriteLine();
    StdoutWriteLine("Check Environment v1.0  - a Quillon v4.0 utility");
    StdoutWriteLine();
    for (const std::string& entry : EnvironmentStrings()) {
        std::string_view text = std::string_view(entry).substr(0, kTextMax);
        if (text.find("QSPOOL") != std::string_view::npos) {
            StdoutWriteLine(std::string(text) + "  <--- Found it !");
            StdoutFlush();
            return 0;
        }
        StdoutWriteLine(text);
    }
    StdoutWriteLine();
    StdoutWriteLine("I could not find `QSPOOL' in your path !");
    StdoutWriteLine();
    StdoutFlush();
    return 0;
}

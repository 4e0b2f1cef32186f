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
    StdoutWriteLine("Usage: qscheck");
    StdoutWriteLine(
        "Lists the environment until an entry mentions QSPOOL, the variable that names");
    StdoutWriteLine("the directory where qspool and qssetup look for QSCONFIG.CFG.");
    StdoutWriteLine();
    StdoutWriteLine("  -h, --help     Show this text");
    StdoutWriteLine("  -V, --version  Show the version");
    StdoutWriteLine();
    StdoutWriteLine("See qscheck(1).");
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

// qssetup: asks for the user's defaults and writes QSCONFIG.CFG.
#include "common/standard_options.h"
#include "platform/console.h"
#include "platform/session.h"
#include "setup/setup_utility.h"

namespace {

void WriteSetupUsage() {
    StdoutWriteLine("Usage: qssetup");
    StdoutWriteLine("Asks for qspool's default settings in a framed window and writes them to");
    StdoutWriteLine("QSCONFIG.CFG in the current directory, starting from the file qspool finds");
    StdoutWriteLine("(here, else in the directory named by QSPOOL).");
    StdoutWriteLine();
    StdoutWriteLine("  -h, --help     Show this text");
    StdoutWriteLine("  -V, --version  Show the version");
    StdoutWriteLine();
    StdoutWriteLine("See qssetup(1).");
}

}  // namespace

// Any other parameters are ignored: the utility takes none.
int main(int argc, char** argv) {
    if (AnswerStandardOption(argc, argv, "qssetup", WriteSetupUsage)) return 0;
    StartSession();
    RequireTerminal();
    ExitProgram(RunSetup());
}

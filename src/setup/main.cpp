// qssetup: asks for the user's defaults and writes QSCONFIG.CFG.
#include <string_view>

#include "common/standard_options.h"
#include "platform/console.h"
#include "platform/session.h"
#include "setup/setup_utility.h"

namespace {

void WriteSetupUsage() {
    StdoutWrite(R"(Usage: qssetup [--user]
Ask for qspool's default settings in a framed window and write them to
QSCONFIG.CFG, starting from the values of the file qspool would read.

  --user         write to $XDG_CONFIG_HOME/qspool/ (default ~/.config/qspool/),
                 creating the folder, instead of the current directory
  -h, --help     show this text and exit
  -V, --version  show the version and exit

The file is looked for in the current directory, then in $QSPOOL,
$XDG_CONFIG_HOME/qspool/, /etc/qspool/, and with no QSPOOL in /.

Environment:
  QSPOOL           a directory holding QSCONFIG.CFG
  XDG_CONFIG_HOME  the folder of per-user settings (default ~/.config)
  TERM             the terminal's type

Keys: Y or N answers, digits and Backspace type a number, Enter keeps the value
shown; at the end Y saves and N leaves every file alone; Ctrl-C leaves at once.

Exit status: 0 done, saved or not; 1 no terminal to ask in; 100 the
configuration file is shorter than 15 bytes; 130 left with Ctrl-C.

See qssetup(1).
)");
}

}  // namespace

// Parameters other than --user are ignored.
int main(int argc, char** argv) {
    // When the standard option has been answered, the program ends with status 0 here, before the
    // session starts or RequireTerminal checks for a terminal.
    if (AnswerStandardOption(argc, argv, "qssetup", WriteSetupUsage)) return 0;
    SetupTarget target = SetupTarget::CurrentDirectory;
    // Every argument is checked, so --user counts wherever it stands, and repeating it changes
    // nothing.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--user") target = SetupTarget::User;
    }
    // The session must be running before RunSetup, which expects its caller to have started it.
    StartSession();
    RequireTerminal();
    // RunSetup's return value becomes the exit status through ExitProgram.
    ExitProgram(RunSetup(target));
}

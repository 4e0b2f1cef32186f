// qssetup: asks for the user's defaults and writes QSCONFIG.CFG.
#include "platform/session.h"
#include "setup/setup_utility.h"

// Any parameters are ignored: the utility takes none.
int main() {
    StartSession();
    ExitProgram(RunSetup());
}

// qspool: the print spooler.
#include "common/standard_options.h"
#include "platform/console.h"
#include "spooler/info_screens.h"
#include "spooler/program_flow.h"

int main(int argc, char** argv) {
    switch (FindStandardOption(argc, argv)) {
        case StandardOption::Help:
            WriteStandardUsage();
            StdoutFlush();
            return 0;
        case StandardOption::Version:
            StdoutWriteLine(VersionLine("qspool"));
            StdoutFlush();
            return 0;
        case StandardOption::None:
            break;
    }
    return RunSpooler(argc, argv);
}

// qspool: the print spooler.
#include "common/standard_options.h"
#include "spooler/info_screens.h"
#include "spooler/program_flow.h"

// A standard option answered ends the program with status 0; every other command line goes to
// RunSpooler.
int main(int argc, char** argv) {
    if (AnswerStandardOption(argc, argv, "qspool", WriteStandardUsage)) return 0;
    return RunSpooler(argc, argv);
}

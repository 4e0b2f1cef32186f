// qspool: the print spooler.
#include "spooler/program_flow.h"

int main(int argc, char** argv) {
    return RunSpooler(argc, argv);
}

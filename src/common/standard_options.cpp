// The options every program answers alike: --help and --version.
#include "common/standard_options.h"

#include "platform/console.h"

StandardOption FindStandardOption(int argc, const char* const* argv) {
    // The scan starts after the program name; the first match wins, so "-V -h" answers Version,
    // and only exact words count ("--help=x" does not).
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--help" || word == "-h") return StandardOption::Help;
        if (word == "--version" || word == "-V") return StandardOption::Version;
    }
    return StandardOption::None;
}

std::string VersionLine(std::string_view program) {
    // For example "qscheck" followed by a space and the build's QSPOOL_VERSION.
    return std::string(program) + " " + QSPOOL_VERSION;
}

bool AnswerStandardOption(int argc, const char* const* argv, std::string_view program,
                          void (*writeUsage)()) {
    // None returns at once without a flush; the help and version text is flushed so it is out
    // before the caller returns.
    switch (FindStandardOption(argc, argv)) {
        case StandardOption::Help:
            writeUsage();
            break;
        case StandardOption::Version:
            StdoutWriteLine(VersionLine(program));
            break;
        case StandardOption::None:
            return false;
    }
    StdoutFlush();
    return true;
}

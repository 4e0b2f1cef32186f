// --help, -h, --version and -V of the three programs: answered at once, on standard output,
// exit code 0, whatever else the command line holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

TEST(StandardOptionsTest, EveryProgramAnswersHelpAndVersion) {
    const struct {
        const char* program;
        const char* name;
        const char* helpStart;  // the help text's first line
    } programs[] = {
        {QSPOOL_BIN, "qspool", "Quillon version 4.0\n"},
        {QSSETUP_BIN, "qssetup", "Usage: qssetup\n"},
        {QSCHECK_BIN, "qscheck", "Usage: qscheck\n"},
    };
    const struct {
        std::vector<std::string> args;
        bool version;
    } cases[] = {
        {{"--help"}, false},
        {{"-h"}, false},
        {{"--version"}, true},
        {{"-V"}, true},
        // Asked for among switches and documents, it still answers alone.
        {{"/PL:500", "NOPE.TXT", "--version"}, true},
        {{"/DM", "-h"}, false},
    };
    TempDir dir;
    for (const auto& p : programs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.name) + " " + c.args.back());
            RunOptions options;
            options.args = c.args;
            options.cwd = dir.path();
            options.separateErrors = true;
            ConsoleResult result = RunConsoleProgram(p.program, options);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.errors, "");
            if (c.version) {
                EXPECT_EQ(result.output, std::string(p.name) + " " + QS_VERSION + "\n");
            } else {
                EXPECT_EQ(result.output.rfind(p.helpStart, 0), 0u) << result.output;
                EXPECT_NE(result.output.find("--version"), std::string::npos) << result.output;
                EXPECT_EQ(result.output.find("Tap any key"), std::string::npos);
            }
        }
    }
    // Nothing was printed, set up or written on the way.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(StandardOptionsTest, QspoolHelpHoldsBothUsagePagesAndTheStandardInputDash) {
    RunOptions options;
    options.args = {"--help"};
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
    for (const char* line :
         {"   /PW:xxx      Set page width (MANUAL mode only)\n", "   /WF:filename Work file\n",
          "   -            Read the document from standard input\n"}) {
        EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
    }
}

}  // namespace

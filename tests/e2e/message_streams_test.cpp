// Errors and warnings on standard error, listings on standard output: each message case of
// qspool's console stage with the two streams apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

TEST(MessageStreamsTest, ErrorsGoToStandardErrorAndListingsToStandardOutput) {
    const struct {
        std::vector<std::string> args;
        const char* config;  // QSCONFIG.CFG's bytes; nullptr: the built-in values
        std::string out;     // standard output, exactly
        std::string err;     // found in standard error
        int exitCode;
    } cases[] = {
        {{"A.TXT", "/x"}, nullptr, "", "The switch `/X' is invalid !\n", 1},
        {{"A.TXT", "/co:0"},
         nullptr,
         "",
         "`/CO:0' is out of range !\nAllowed values: 1 to 99.\n",
         1},
        {{"A.TXT", "/ps:59"}, nullptr, "", "Allowed values: 60 to 2000.\n", 1},
        {{"/WF:nope"}, nullptr, "", "ERROR:  Work file (nope) not found!\n", 1},
        {{"NOPE.TXT"}, nullptr, "", "No documents found to print !\n", 1},
        {{"A.TXT", "/DV"}, nullptr, "", "DESQview is not active !\n", 1},
        {{"A.TXT"}, "short", "", "Runtime error 100: ", 100},
        // A warning, then the run: without a terminal only the closing line reaches stdout.
        {{"A.TXT", "NOPE.TXT"}, nullptr, "qspool: 1 document, 1 page to ", "qspool: NOPE.TXT: ", 2},
        {{"/DM"}, nullptr, "\n**  Quillon Default Values  ** \n", "", 0},
        {{"/DC"}, nullptr, "\n**  User Configuration File default values **\n", "", 0},
        {{"/H"}, nullptr, "Quillon version 4.0\n", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        TempDir dir;
        dir.Write("A.TXT", "text\n");
        dir.Write("QSCONFIG.CFG", c.config != nullptr ? c.config : ConfigRecordBytes({}));
        RunOptions options;
        options.args = c.args;
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
        options.env["QSPOOL"] = dir.File("none");
        options.separateErrors = true;
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
        if (c.out.empty()) {
            EXPECT_EQ(result.output, "");
        } else {
            // Compared from the start: the usage text goes on, the closing line names a path.
            EXPECT_EQ(result.output.substr(0, c.out.size()), c.out) << result.output;
        }
        if (c.err.empty()) {
            EXPECT_EQ(result.errors, "");
        } else {
            EXPECT_NE(result.errors.find(c.err), std::string::npos) << result.errors;
        }
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
}

// A closed standard output or error must not be taken by the printer file, or the program's own
// messages would be printed.
TEST(MessageStreamsTest, ClosedStandardStreamsKeepMessagesOutOfThePrintout) {
    for (std::string closing : {">&-", "2>&-", ">&- 2>&-"}) {
        SCOPED_TRACE(closing);
        TempDir dir;
        dir.Write("A.TXT", "text\n");
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
        RunOptions options;
        options.args = {"-c", "exec \"$0\" nosuch.txt A.TXT " + closing, QSPOOL_BIN};
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
        ConsoleResult result = RunConsoleProgram("/bin/sh", options);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_EQ(dir.Read("out.prn"), "text\r\n\f\r\n");
    }
}

TEST(MessageStreamsTest, ClosedStandardInputWithNothingNamedFindsNoDocuments) {
    TempDir dir;
    dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
    RunOptions options;
    options.args = {"-c", "exec \"$0\" <&-", QSPOOL_BIN};
    options.cwd = dir.path();
    options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    options.separateErrors = true;
    ConsoleResult result = RunConsoleProgram("/bin/sh", options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("No documents found to print !"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("Bad file descriptor"), std::string::npos) << result.errors;
    EXPECT_EQ(dir.Read("out.prn"), "");
}

}  // namespace

// qspool with no one at the keyboard: standard input ended and no terminal (cron, a pipe).
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace {

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// Holds a temporary directory with the given config, a five-line DOC.TXT and out.prn as the
// printer; tests adjust options before running.
struct UnattendedRun {
    TempDir dir;
    RunOptions options;
    explicit UnattendedRun(const TestConfig& config) {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes(config));
        dir.Write("DOC.TXT", NumberedLines(5));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
        options.args = {"DOC.TXT"};
    }
};

// With page headers on, the run would ask a question; once input has ended, it takes no header, so
// the printout is just the lines plus the closing form feed.
TEST(NoTerminalTest, PageHeaderQuestionTakesNoHeaderOnceInputHasEnded) {
    UnattendedRun run({.sensor = 0, .pageHeaders = 1});
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, run.options, 10000);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(run.dir.Read("out.prn"), NumberedLines(5) + "\f\r\n");
}

TEST(NoTerminalTest, PrinterErrorWindowEndsWithTheRuntimeErrorOnceInputHasEnded) {
    UnattendedRun run({.sensor = 1});
    // The status file makes the printer report an error; with no key to answer the window, the run
    // ends with error 101 and prints nothing.
    run.dir.Write("panel", "8\n");
    run.options.env["QSPOOL_LPT1_STATUS"] = run.dir.File("panel");
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, run.options, 10000);
    EXPECT_EQ(result.exitCode, 101) << result.output;
    EXPECT_NE(result.output.find("Runtime error 101: Disk write error (" + run.dir.File("out.prn") +
                                 ")\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(run.dir.Read("out.prn"), "");
}

}  // namespace

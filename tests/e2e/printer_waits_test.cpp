// Printers that are slow, never read, never end or cannot be opened: the run never hangs, keys
// answer while it waits on the printer, and every failure names the system's reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/harness.h"

namespace {

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

struct PrinterRun {
    TempDir dir;
    RunOptions options;
    PrinterRun(const std::string& printer, int lines) {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0}));
        dir.Write("DOC.TXT", NumberedLines(lines));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = printer;
        options.args = {"DOC.TXT"};
    }
};

// A key's answer is awaited this long: far less than the printer would take to make room.
constexpr int kKeyAnswerMs = 2000;

// True once no process of the group is left (bounded).
bool GroupGone(pid_t group) {
    for (int i = 0; i < 200; ++i) {
        if (kill(-group, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PrinterWaitsTest, CommandsThatWriteToTheirStandardErrorDoNotHangTheRun) {
    struct Case {
        const char* command;
        int lines;
        int exitCode;
        const char* message;  // in the output; empty: none expected
    } cases[] = {
        // More than a pipe holds, written after all input is read.
        {"|cat >/dev/null; head -c 70000 /dev/zero >&2", 5, 0, ""},
        // A little more out than in, all the time.
        {"|sed \"s/.*/& &/\" >&2", 20000, 0, ""},
        // The flood does not push its last line out of the message.
        {"|cat >/dev/null; head -c 70000 /dev/zero | tr '\\0' x >&2; echo >&2; echo last words "
         ">&2; "
         "exit 2",
         5, 160, "exit status 2: last words\n"},
    };
    for (const Case& c : cases) {
        PrinterRun run(c.command, c.lines);
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, run.options, 10000);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.command << "\n" << result.output;
        if (*c.message != '\0') {
            EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        }
    }
}

TEST(PrinterWaitsTest, CommandThatNeverEndsIsWaitedForWithQToStopIt) {
    TempDir scratch;
    const std::string pidFile = scratch.File("pid");
    PrinterRun run("|echo $$ > '" + pidFile + "'; cat >/dev/null; sleep 1000", 5);
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForText("Waiting for the printer command to finish")) << DescribeScreen(s);
    EXPECT_TRUE(s.WaitForText("Q stops it")) << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForExit(kKeyAnswerMs + 3000)) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 160);
    EXPECT_FALSE(s.AltScreenActive());
    const std::string& out = s.RawOutput();
    EXPECT_NE(out.find("the command did not finish and was stopped"), std::string::npos)
        << DescribeScreen(s);
    EXPECT_NE(out.find("; the printer command did not finish and was stopped"), std::string::npos)
        << DescribeScreen(s);
    // The command and what it started are gone.
    pid_t group = std::stoi(scratch.Read("pid"));
    EXPECT_TRUE(GroupGone(group));
}

// A command that takes nothing: the keys still steer the run while it waits.
TEST(PrinterWaitsTest, KeysAnswerWhileACommandTakesNothing) {
    // More than the pipe and the gathered output hold.
    PrinterRun run("|sleep 1000", 20000);
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForText("Waiting for the printer command to take its input"))
        << DescribeScreen(s);

    s.SendText("a");
    ASSERT_TRUE(s.WaitForText("abort this document", kKeyAnswerMs)) << DescribeScreen(s);
    s.SendText("n");
    ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("abort this") == std::string::npos; },
                          kKeyAnswerMs))
        << DescribeScreen(s);

    // Output to the screen: the document goes on to its end without the printer.
    s.SendText("o");
    ASSERT_TRUE(
        s.WaitFor([&] { return s.RowText(5).find("Screen") != std::string::npos; }, kKeyAnswerMs))
        << DescribeScreen(s);

    // At the end (the document done on the screen) what it was given still waits for it,
    // bounded, and Q stops the wait.
    ASSERT_TRUE(s.WaitForText("Q stops it")) << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForExit(kKeyAnswerMs + 3000)) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 160);
    EXPECT_NE(s.RawOutput().find("the printer command did not finish"), std::string::npos)
        << DescribeScreen(s);
}

TEST(PrinterWaitsTest, QuitAnswersAtOnceWhileACommandReadsTwoKilobytesASecond) {
    TempDir scratch;
    const std::string got = scratch.File("got");
    PrinterRun run("|while [ \"$(dd bs=2048 count=1 status=none | tee -a '" + got +
                       "' | wc -c)\" -gt 0 ]; do sleep 1; done",
                   20000);
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitForText("Waiting for the printer command to take its input"))
        << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit", kKeyAnswerMs)) << DescribeScreen(s);
    s.SendText("n");
    ASSERT_TRUE(
        s.WaitFor([&] { return s.ScreenText().find("SURE") == std::string::npos; }, kKeyAnswerMs))
        << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit", kKeyAnswerMs)) << DescribeScreen(s);
    s.SendText("y");
    // What was shown still goes to the command; the end waits for it, and Q stops that.
    ASSERT_TRUE(s.WaitForText("Q stops it", kKeyAnswerMs)) << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForExit(kKeyAnswerMs + 3000)) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 160);
    EXPECT_FALSE(s.AltScreenActive());
    EXPECT_EQ(scratch.Read("got").rfind("line 1\r\n", 0), 0u);
}

TEST(PrinterWaitsTest, PrintersThatCannotBeOpenedNameTheSystemsReason) {
    TempDir scratch;
    scratch.Write("file", "");
    const std::string fifo = scratch.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string printer;
        int exitCode;
        std::string line;
    } cases[] = {
        {scratch.path(), 101,
         "Runtime error 101: Disk write error (" + scratch.path() + "): Is a directory\n"},
        {scratch.File("missing/out.prn"), 101,
         "Runtime error 101: Disk write error (" + scratch.File("missing/out.prn") +
             "): No such file or directory\n"},
        {scratch.File("file/out.prn"), 101,
         "Runtime error 101: Disk write error (" + scratch.File("file/out.prn") +
             "): Not a directory\n"},
        {fifo, 101,
         "Runtime error 101: Disk write error (" + fifo + "): No such device or address\n"},
        {"/dev/full", 160,
         "Runtime error 160: Device write fault (/dev/full): No space left on device\n"},
    };
    for (const Case& c : cases) {
        PrinterRun run(c.printer, 5);
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, run.options, 10000);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.printer << "\n" << result.output;
        EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    }
}

}  // namespace

// A printer that two runs share: each document reaches it whole, and a run that waits for it
// shows so and can still be left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "e2e/harness.h"

namespace {

std::string NumberedLines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

// Another program holding the printer file, as a second run would while it prints.
struct HeldPrinter {
    int fd = -1;
    explicit HeldPrinter(const std::string& path) {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && flock(fd, LOCK_EX) != 0) Release();
    }
    ~HeldPrinter() { Release(); }
    void Release() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

constexpr char kWaiting[] = "Waiting for the printer, in use by another program: ";

RunOptions PrintOptions(const TempDir& dir, const std::string& document) {
    RunOptions options;
    options.cwd = dir.path();
    options.env["QSPOOL_LPT1"] = dir.File("out.prn");
    options.args = {document};
    return options;
}

TEST(SharedPrinterTest, TwoRunsToOneFileEachPrintTheirDocumentWhole) {
    TempDir dir;
    dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
    // Four lines each: at the slower pace every line costs 300 ms of pauses, and four already
    // overlap for over a second if both runs printed at once.
    const std::string one = NumberedLines("one ", 4);
    const std::string two = NumberedLines("two ", 4);
    dir.Write("ONE.TXT", one);
    dir.Write("TWO.TXT", two);
    HeldPrinter held(dir.File("out.prn"));
    ASSERT_GE(held.fd, 0);

    TerminalSession first(QSPOOL_BIN, PrintOptions(dir, "ONE.TXT"));
    TerminalSession second(QSPOOL_BIN, PrintOptions(dir, "TWO.TXT"));
    // Both wait, with the time waited counting up. The slower pace ("-") sends every line on
    // its own, so that two runs printing at once would mix their lines.
    first.SendText("-");
    second.SendText("-");
    ASSERT_TRUE(first.WaitForText(std::string(kWaiting) + "0:01")) << DescribeScreen(first);
    ASSERT_TRUE(second.WaitForText(std::string(kWaiting) + "0:0")) << DescribeScreen(second);
    EXPECT_EQ(dir.Read("out.prn"), "");
    held.Release();

    // Both terminals are read meanwhile: a run whose screen output is not read stops.
    bool firstDone = false;
    bool secondDone = false;
    for (int turn = 0; turn < 600 && !(firstDone && secondDone); ++turn) {
        firstDone = firstDone || first.WaitForExit(25);
        secondDone = secondDone || second.WaitForExit(25);
    }
    ASSERT_TRUE(firstDone) << DescribeScreen(first);
    ASSERT_TRUE(secondDone) << DescribeScreen(second);
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_EQ(second.ExitCode(), 0);
    // Page breaks aside, one document's lines, then the other's.
    std::string out = dir.Read("out.prn");
    std::erase(out, '\f');
    std::string lines;
    for (std::size_t start = 0, end; start < out.size(); start = end + 2) {
        end = out.find("\r\n", start);
        if (end == std::string::npos) end = out.size();
        if (end > start) lines += out.substr(start, end - start) + "\r\n";
    }
    EXPECT_TRUE(lines == one + two || lines == two + one) << lines;
}

TEST(SharedPrinterTest, RunWaitingForThePrinterQuitsWithQ) {
    TempDir dir;
    dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
    dir.Write("DOC.TXT", NumberedLines("line ", 5));
    HeldPrinter held(dir.File("out.prn"));
    ASSERT_GE(held.fd, 0);
    TerminalSession s(QSPOOL_BIN, PrintOptions(dir, "DOC.TXT"));

    ASSERT_TRUE(s.WaitForText(kWaiting)) << DescribeScreen(s);
    // Answering No goes on waiting.
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("n");
    ASSERT_TRUE(s.WaitFor([&] {
        return s.ScreenText().find("Are you SURE") == std::string::npos &&
               s.ScreenText().find(kWaiting) != std::string::npos;
    })) << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(dir.Read("out.prn"), "");
}

TEST(SharedPrinterTest, OutputSwitchedToTheScreenEndsTheWait) {
    TempDir dir;
    dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));
    dir.Write("DOC.TXT", NumberedLines("line ", 5));
    HeldPrinter held(dir.File("out.prn"));
    ASSERT_GE(held.fd, 0);
    TerminalSession s(QSPOOL_BIN, PrintOptions(dir, "DOC.TXT"));

    ASSERT_TRUE(s.WaitForText(kWaiting)) << DescribeScreen(s);
    s.SendText("o");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(dir.Read("out.prn"), "");
}

}  // namespace

// qspool in a terminal under signals, break keys and resizes: what the screen showed is on the
// printer, the screen fits the terminal, and the terminal comes back in its normal modes
// however the program is ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>
#include <string>

#include "e2e/harness.h"

namespace {

constexpr int kDocumentLines = 600000;

// Lines "<<n>>" with n counting from 1, so that the screen tells how far printing got.
std::string MarkedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "<<" + std::to_string(i) + ">>\r\n";
    return text;
}

// The highest line number shown on the screen, 0 when none is.
int LastShownLine(const TerminalSession& s) {
    static const std::regex kMark("<<([0-9]+)>>");
    std::string screen = s.ScreenText();
    int last = 0;
    for (std::sregex_iterator it(screen.begin(), screen.end(), kMark), end; it != end; ++it) {
        last = std::max(last, std::stoi((*it)[1]));
    }
    return last;
}

// qspool printing a long document to a file at full speed, sensor off.
struct LongRun {
    TempDir dir;
    RunOptions options;
    LongRun() {
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes({.sensor = 0}));
        dir.Write("DOC.TXT", MarkedLines(kDocumentLines));
        options.cwd = dir.path();
        options.env["QSPOOL_LPT1"] = dir.File("out.prn");
        options.args = {"DOC.TXT"};
    }
    // The printout holds every line up to `line`, whole and in order (page breaks aside).
    void ExpectPrintedUpTo(int line) {
        std::string printed = std::regex_replace(dir.Read("out.prn"), std::regex("\f\r\n"), "");
        std::string expected = MarkedLines(line);
        EXPECT_TRUE(printed.starts_with(expected))
            << "printed " << printed.size() << " bytes, screen showed line " << line << " ("
            << expected.size() << " bytes)";
        EXPECT_TRUE(printed.ends_with("\r\n"));
    }
};

void ExpectTerminalBack(const TerminalSession& s) {
    EXPECT_FALSE(s.AltScreenActive()) << DescribeScreen(s);
    EXPECT_TRUE(s.LineModesOn());
    EXPECT_TRUE(s.CursorVisible());
}

TEST(SignalsTest, PauseWindowWaitsWithEverythingShownAlreadyPrinted) {
    LongRun run;
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitFor([&] { return LastShownLine(s) > 100; })) << DescribeScreen(s);
    s.SendText("p");
    ASSERT_TRUE(s.WaitForText("Output has been paused.")) << DescribeScreen(s);
    run.ExpectPrintedUpTo(LastShownLine(s));
    s.SendText("q");
}

TEST(SignalsTest, TerminatingSignalsKeepWhatWasShownAndGiveTheTerminalBack) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        LongRun run;
        TerminalSession s(QSPOOL_BIN, run.options);
        // The screen lags the printer by at most one refresh, so everything it showed by the
        // time of the signal had been handed to the printer.
        int shown = 0;
        ASSERT_TRUE(s.WaitFor([&] {
            shown = LastShownLine(s);
            return shown > 2000;
        })) << DescribeScreen(s);
        s.Signal(sig);
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 128 + sig);
        ExpectTerminalBack(s);
        run.ExpectPrintedUpTo(shown);
    }
}

TEST(SignalsTest, SecondSignalDuringTheRestoreStillLeavesTheTerminalBack) {
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        LongRun run;
        TerminalSession s(QSPOOL_BIN, run.options);
        ASSERT_TRUE(s.WaitFor([&] { return LastShownLine(s) > 10; })) << DescribeScreen(s);
        // The second signal comes as soon as the restore has begun (the cursor is shown first).
        size_t before = s.RawOutput().size();
        s.Signal(SIGTERM);
        s.WaitFor([&] { return s.RawOutput().find("\x1b[?25h", before) != std::string::npos; },
                  2000);
        s.Signal(SIGTERM);
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 128 + SIGTERM);
        ExpectTerminalBack(s);
    }
}

TEST(SignalsTest, BreakAndEndingSignalsDuringAConsoleKeyWaitEndWithTheModesBack) {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;  // where a core dump of SIGQUIT would land
        dir.Write("QSCONFIG.CFG", ConfigRecordBytes({}));  // no pause for a missing file
        RunOptions options;
        options.cwd = dir.path();
        options.args = {"/ST"};
        TerminalSession s(QSPOOL_BIN, options);
        ASSERT_TRUE(s.WaitForText("Press any key to run the test...")) << DescribeScreen(s);
        ASSERT_TRUE(s.WaitFor([&] { return !s.LineModesOn(); }));
        s.Signal(sig);
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 128 + sig);
        EXPECT_TRUE(s.LineModesOn());
    }
}

}  // namespace

namespace {

TEST(BreakKeysTest, CtrlCInTheSpoolerAsksWhetherToQuit) {
    LongRun run;
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitFor([&] { return LastShownLine(s) > 10; })) << DescribeScreen(s);
    s.SendText("\x03");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    ExpectTerminalBack(s);
}

TEST(BreakKeysTest, CtrlZGivesTheTerminalBackAndRedrawsOnResume) {
    LongRun run;
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitFor([&] { return LastShownLine(s) > 10; })) << DescribeScreen(s);
    size_t before = s.RawOutput().size();
    s.SendText("\x1a");
    // Here the job has no shell to stop it, so it goes on at once: the user's screen, then the
    // spooler's screen again, still printing.
    ASSERT_TRUE(s.WaitFor([&] {
        size_t left = s.RawOutput().find("\x1b[?1049l", before);
        return left != std::string::npos &&
               s.RawOutput().find("\x1b[?1049h", left) != std::string::npos;
    })) << DescribeScreen(s);
    int shown = 0;
    ASSERT_TRUE(s.WaitFor([&] {
        shown = LastShownLine(s);
        return s.AltScreenActive() && shown > 0;
    })) << DescribeScreen(s);
    EXPECT_TRUE(s.WaitFor([&] { return LastShownLine(s) > shown; })) << DescribeScreen(s);
    s.SendText("qy");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
}

}  // namespace

namespace {

TEST(TerminalSizeTest, SmallTerminalShowsANoticeWhilePrintingGoesOn) {
    LongRun run;
    TerminalSession s(QSPOOL_BIN, run.options);
    ASSERT_TRUE(s.WaitFor([&] { return LastShownLine(s) > 10; })) << DescribeScreen(s);
    s.SendText("-");  // a line every quarter second, so that the run outlasts the test
    ASSERT_TRUE(s.WaitForText(" Slow ")) << DescribeScreen(s);
    s.Resize(20, 60);
    ASSERT_TRUE(s.WaitForText("qspool needs 80 × 24; this terminal is 60 × 20"))
        << DescribeScreen(s);
    auto printed = [&] { return std::filesystem::file_size(run.dir.File("out.prn")); };
    auto before = printed();
    EXPECT_TRUE(s.WaitFor([&] { return printed() > before; }));
    // 80 x 24: the banner row is left out; the status frame is on top, the F-1 hint at the foot.
    s.Resize(24, 80);
    ASSERT_TRUE(s.WaitFor([&] {
        return LastShownLine(s) > 0 && s.RowText(1).starts_with("╒══") &&
               s.RowText(24).find("Tap F-1 to display") != std::string::npos;
    })) << DescribeScreen(s);
    s.SendText("qy");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
}

}  // namespace

// qspool in a terminal under signals, break keys and resizes: what the screen showed is on the
// printer, the screen fits the terminal, and the terminal comes back in its normal modes
// however the program is ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The other signals that end a process by default end it as SIGTERM does, the copy of standard
// input removed.
TEST(SignalsTest, EveryEndingSignalKeepsWhatWasShownAndRemovesTheInputCopy) {
    for (int sig : {SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF}) {
        SCOPED_TRACE(strsignal(sig));
        LongRun run;
        TempDir tmp;
        run.options.args = {};
        run.options.stdinFile = run.dir.File("DOC.TXT");
        run.options.env["TMPDIR"] = tmp.path();
        TerminalSession s(QSPOOL_BIN, run.options);
        int shown = 0;
        ASSERT_TRUE(s.WaitFor([&] {
            shown = LastShownLine(s);
            return shown > 200;
        })) << DescribeScreen(s);
        s.Signal(sig);
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
        EXPECT_EQ(s.ExitCode(), 128 + sig);
        ExpectTerminalBack(s);
        run.ExpectPrintedUpTo(shown);
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    }
}

// A printer file that reaches the size limit is a failed write, not a death by SIGXFSZ.
TEST(SignalsTest, FileSizeLimitIsARuntimeErrorWithTheTerminalBack) {
    LongRun run;
    run.options.args = {"-c", "ulimit -f 64 && exec \"$0\" DOC.TXT", QSPOOL_BIN};
    TerminalSession s("/bin/sh", run.options);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 101);
    ExpectTerminalBack(s);
    const std::string& raw = s.RawOutput();
    size_t left = raw.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(raw.find("Runtime error 101: ", left), std::string::npos) << raw.substr(left);
    std::string printed = run.dir.Read("out.prn");
    EXPECT_EQ(printed.size(), 64u * 512) << "the limit is in 512-byte blocks";
    // The pages that reached the printer are counted (the one begun too), not those gathered
    // for it when the write failed; and the line says how the run ended.
    auto pages = std::count(printed.begin(), printed.end(), '\f') + 1;
    EXPECT_NE(raw.find("qspool: 1 document cut short, " + std::to_string(pages) + " pages to " +
                           run.dir.File("out.prn") + "; ended by runtime error 101\r\n",
                       left),
              std::string::npos)
        << raw.substr(left);
    printed = std::regex_replace(printed, std::regex("\f\r\n"), "");
    EXPECT_TRUE(MarkedLines(kDocumentLines).starts_with(printed));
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

TEST(SignalsTest, BreakSignalsDuringAConsoleKeyWaitEndWithTheModesBack) {
    for (int sig : {SIGINT, SIGQUIT}) {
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

TEST(BreakKeysTest, AQuitInsideADocumentCountsThePagesItSent) {
    LongRun run;
    TerminalSession s(QSPOOL_BIN, run.options);
    int shown = 0;
    ASSERT_TRUE(s.WaitFor([&] {
        shown = LastShownLine(s);
        return shown > 2000;
    })) << DescribeScreen(s);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Are you SURE you want to quit ? (Y/N)")) << DescribeScreen(s);
    s.SendText("y");
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    EXPECT_EQ(s.ExitCode(), 0);
    std::smatch summary;
    const std::string& raw = s.RawOutput();
    ASSERT_TRUE(std::regex_search(raw, summary,
                                  std::regex("qspool: 1 document cut short, ([0-9]+) pages to " +
                                             run.dir.File("out.prn") + "\r\n")))
        << raw.substr(raw.rfind("\x1b[?1049l"));
    // At most 63 lines a page; the page begun counts.
    EXPECT_GE(std::stoi(summary[1]), shown / 63 + 1);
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

// The process a job-control shell started, and its state letter from /proc (T: stopped).
pid_t OnlyChild(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t end = line.rfind(") ");
    return end == std::string::npos ? '?' : line[end + 2];
}

// The screen once a window is drawn whole: a refresh may reach the terminal in pieces, so it
// counts as drawn when nothing has changed for a while.
std::string SettledScreen(TerminalSession& s) {
    std::string screen = s.ScreenText();
    for (int tries = 0; tries < 20; ++tries) {
        if (!s.WaitFor([&] { return s.ScreenText() != screen; }, 250)) break;
        screen = s.ScreenText();
    }
    return screen;
}

// Run as a shell with job control runs it: Ctrl-Z really stops it, a line typed then is `fg`.
TEST(BreakKeysTest, CtrlZStopsInEveryWindowAndTheSameWindowComesBack) {
    const struct {
        const char* state;
        const char* keys;  // typed once printing has begun ("": the window comes by itself)
        const char* shown;
        TestConfig config;
        bool offLine = false;
    } cases[] = {
        {"pause", "p", "Press any key to continue...", {.sensor = 0}},
        {"quit question", "q", "Are you SURE you want to quit ? (Y/N)", {.sensor = 0}},
        {"abort question",
         "a",
         "Are you sure you want to abort this document ? (Y/N)",
         {.sensor = 0}},
        {"help", "h", "Choose letter for help:", {.sensor = 0}},
        {"memory", "m", "Queue Size", {.sensor = 0}},
        {"settings", "d", "Left margin set to", {.sensor = 0}},
        {"header prompt", "", "Do you want to", {.sensor = 0, .pageHeaders = 1}},
        {"printer error", "", "Turns print sensor off.", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        LongRun run;
        run.dir.Write("QSCONFIG.CFG", ConfigRecordBytes(c.config));
        if (c.offLine) {
            run.dir.Write("panel", "8\n");
            run.options.env["QSPOOL_LPT1_STATUS"] = run.dir.File("panel");
        }
        run.options.args = {"-c", "set -m; \"$0\" DOC.TXT; read -r; fg", QSPOOL_BIN};
        TerminalSession s("/bin/bash", run.options);
        if (c.keys[0] != '\0') {
            ASSERT_TRUE(s.WaitFor([&] { return LastShownLine(s) > 10; })) << DescribeScreen(s);
            s.SendText(c.keys);
        }
        ASSERT_TRUE(s.WaitForText(c.shown)) << DescribeScreen(s);
        std::string before = SettledScreen(s);
        pid_t spooler = OnlyChild(s.pid());
        ASSERT_GT(spooler, 0);
        s.SendText("\x1a");
        ASSERT_TRUE(s.WaitFor([&] { return ProcessState(spooler) == 'T'; }, 3000))
            << DescribeScreen(s);
        ASSERT_TRUE(s.WaitFor([&] { return !s.AltScreenActive(); }, 3000)) << DescribeScreen(s);
        s.SendText("\n");  // the shell's `fg`
        EXPECT_TRUE(
            s.WaitFor([&] { return s.AltScreenActive() && s.ScreenText() == before; }, 3000))
            << DescribeScreen(s) << "\nbefore:\n"
            << before;
        kill(spooler, SIGTERM);
        ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
    }
}

// The scan of a large document stops at once too, and goes on after `fg`.
TEST(BreakKeysTest, CtrlZStopsTheScanOfALargeDocument) {
    LongRun run;
    const std::string name = run.dir.File("HUGE.TXT");
    run.dir.Write("HUGE.TXT", "first line\r\n");
    // A hole to 5 GiB: NUL bytes that take no disk space and a long scan.
    ASSERT_EQ(truncate(name.c_str(), 5LL << 30), 0);
    run.options.args = {"-c", "set -m; \"$0\" HUGE.TXT; read -r; fg", QSPOOL_BIN};
    TerminalSession s("/bin/bash", run.options);
    ASSERT_TRUE(s.WaitForText("Scanning")) << DescribeScreen(s);
    pid_t spooler = OnlyChild(s.pid());
    ASSERT_GT(spooler, 0);
    s.SendText("\x1a");
    ASSERT_TRUE(s.WaitFor([&] { return ProcessState(spooler) == 'T'; }, 3000)) << DescribeScreen(s);
    s.SendText("\n");
    EXPECT_TRUE(s.WaitFor(
        [&] { return s.AltScreenActive() && s.ScreenText().find("Scanning") != std::string::npos; },
        3000))
        << DescribeScreen(s);
    kill(spooler, SIGTERM);
    ASSERT_TRUE(s.WaitForExit()) << DescribeScreen(s);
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

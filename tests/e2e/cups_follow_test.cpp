// qspool following its jobs on a private cupsd whose printer prints slowly and reports each
// sheet: pages left counting down with the paper, an empty tray in the middle of a document,
// cancelling with A and with Q, and queues that cannot print saying why.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/cups_test_server.h"

namespace {

// Sensor on, page length 20, saved screen off.
std::string Config() {
    // Sensor on makes qspool watch the queue and open its error window. The 2000 characters per
    // second are part of the record, so any change here moves every timing and request budget in
    // this file.
    return ConfigRecordBytes({.sensor = 1, .saveScreen = 0, .pageLength = 20, .printerCps = 2000});
}

// A document of `pages` sheets: its pages apart by form feeds (Auto), the last without one.
std::string Pages(int pages, const std::string& word = "page") {
    // Pages(2) gives "page 1 first line\npage 1 second line\fpage 2 first line\npage 2 second
    // line\n": two lines a page, and a form feed only between pages, so the sheet count equals
    // `pages`.
    std::string text;
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) text += "\f";
        text += word + " " + std::to_string(i) + " first line\n" + word + " " + std::to_string(i) +
                " second line\n";
    }
    return text;
}

// The figure in the "# Pages" field, -1 while it shows none.
int PagesLeftShown(const TerminalSession& session) {
    std::string field;
    // Row 9, columns 5 to 8, is read cell by cell into a four-character field. For example "  3 "
    // becomes 3 through atoi, which skips the leading blanks and stops at the trailing one.
    for (int col = 5; col <= 8; ++col) field += static_cast<char>(session.CellChar(9, col));
    // An all-blank field means the figure is not on screen yet. It is kept apart from a real 0,
    // which is what ends the wait in the first test.
    if (field.find_first_not_of(' ') == std::string::npos) return -1;
    return std::atoi(field.c_str());
}

class CupsFollowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests skip rather than fail where no cupsd can run. The queue and config steps below
        // then never happen.
        if (!server.Running()) GTEST_SKIP() << "cupsd cannot start here: " << server.Error();
        // The slow queue prints each sheet with a delay and records the sheets per job, which
        // SheetsOut and PaperOutTrigger rely on.
        ASSERT_TRUE(server.AddSlowQueue("slow", 300)) << server.ErrorLog();
        cwd.Write("QSCONFIG.CFG", Config());
    }

    // QSPOOL_LPT1 picks the printer, CUPS_SERVER points the client library at the private cupsd,
    // and QSPOOL sends qspool's own files to a second temporary directory, away from the documents
    // in cwd.
    RunOptions Options(const std::vector<std::string>& args, const std::string& printer) {
        RunOptions options;
        options.args = args;
        options.cwd = cwd.path();
        options.env["QSPOOL_LPT1"] = printer;
        options.env["CUPS_SERVER"] = server.Socket();
        options.env["QSPOOL"] = elsewhere.path();
        return options;
    }

    // Totals every IPP operation qspool can issue, as counted by the test server. Tests take the
    // difference from a count made before the run, so earlier requests from setup are left out.
    int Requests() const {
        int count = 0;
        for (const char* operation :
             {"Get-Printer-Attributes", "Get-Job-Attributes", "CUPS-Get-Default", "Create-Job",
              "Send-Document", "Cancel-Job"}) {
            count += server.RequestCount(operation);
        }
        return count;
    }

    // The job is on the server and not done: the printer is at it, or it waits its turn.
    bool Waiting(int jobId) const {
        // An unknown job gives a state other than these two, so Waiting is false before a job is
        // created as well as after it ends.
        std::string state = server.JobState(jobId);
        return state == "pending" || state == "processing";
    }

    bool NoJobsLeft() const {
        std::string out;
        // `lpstat -o slow` prints one line per job not yet finished. Empty output from a
        // successful call means nothing of this run is left on the queue.
        return server.Tool({"lpstat", "-o", "slow"}, &out) && out.empty();
    }

    CupsTestServer server;
    TempDir cwd;
    TempDir elsewhere;
};

TEST_F(CupsFollowTest, PagesLeftReachZeroOnlyWithTheLastSheetAndTheServerIsAskedSparingly) {
    cwd.Write("FOUR.TXT", Pages(4));
    int before = Requests();
    auto start = std::chrono::steady_clock::now();
    TerminalSession session(QSPOOL_BIN, Options({"FOUR.TXT"}, "cups:slow"));
    std::vector<int> shown;
    bool early = false;
    // The predicate runs on each poll. It records each new figure and checks it against the sheets
    // the printer has reported at that moment. The 15 s limit bounds the whole count-down.
    session.WaitFor(
        [&] {
            int left = PagesLeftShown(session);
            if (left >= 0 && (shown.empty() || shown.back() != left)) {
                shown.push_back(left);
                // The last entry is the most recent job's sheet count. An empty vector means no
                // sheet is out yet, which is counted as 0.
                std::vector<int> out = server.SheetsOut("slow");
                int sheets = out.empty() ? 0 : out.back();
                // Pages left never run ahead of the sheets the printer has reported.
                if (left < 4 - sheets) early = true;
            }
            // The wait ends as soon as 0 shows. WaitFor's own result is not asserted; the exit
            // check below catches a run that never got there.
            return left == 0;
        },
        15000);
    ASSERT_TRUE(session.WaitForExit(15000)) << DescribeScreen(session);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
    EXPECT_FALSE(early);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 4);
    // With four sheets, at least three distinct figures (for example 4, 2, 0) prove that the count
    // moved while printing rather than jumping from 4 to 0.
    EXPECT_GE(shown.size(), 3u) << "pages left should count down sheet by sheet";
    EXPECT_EQ(server.SheetsOut("slow"), std::vector<int>{4});
    EXPECT_NE(session.RawOutput().find("qspool: 1 document, 4 pages to cups:slow"),
              std::string::npos)
        << session.RawOutput();
    // Finding the queue and its details, the job and its document, the end's confirmation.
    EXPECT_LE(Requests() - before, static_cast<int>(seconds * 4) + 12) << seconds << " s";
}

TEST_F(CupsFollowTest, AnEmptyTrayMidDocumentOpensTheWindowWithItsReasonUntilFilled) {
    cwd.Write("SIX.TXT", Pages(6));
    TerminalSession session(QSPOOL_BIN, Options({"SIX.TXT"}, "cups:slow"));
    // Waiting for two sheets puts the empty tray in the middle of the six-page document rather
    // than before or after it.
    ASSERT_TRUE(session.WaitFor([&] {
        std::vector<int> out = server.SheetsOut("slow");
        return !out.empty() && out.back() >= 2;
    })) << DescribeScreen(session);
    // Creating the trigger file, even empty, is what makes the slow queue report an empty tray.
    // Removing it below lets printing go on.
    cups_test::WriteWholeFile(server.PaperOutTrigger("slow"), "");
    ASSERT_TRUE(session.WaitForText("The printer is out of paper.")) << DescribeScreen(session);
    EXPECT_TRUE(session.WaitForText("Printer ERROR", 1000));
    // The figure is read while the window is open. It must lie strictly between 0 and 6, so the
    // tray emptied with sheets still to come.
    int left = PagesLeftShown(session);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 6);
    std::remove(server.PaperOutTrigger("slow").c_str());
    // The window closes by itself once the printer can go on.
    ASSERT_TRUE(session.WaitFor([&] {
        return session.ScreenText().find("Printer ERROR") == std::string::npos;
    })) << DescribeScreen(session);
    // No key is sent: the run finishes on its own once the paper is back.
    ASSERT_TRUE(session.WaitForExit(15000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    // Nothing sent twice, nothing skipped: one job, every sheet out once.
    EXPECT_EQ(server.SheetsOut("slow"), std::vector<int>{6});
}

TEST_F(CupsFollowTest, AbortCancelsTheJobOnPaperOnlyAndSaysWhatCameOut) {
    cwd.Write("MANY.TXT", Pages(20));
    cwd.Write("NEXT.TXT", Pages(2));
    TerminalSession session(QSPOOL_BIN, Options({"MANY.TXT", "NEXT.TXT"}, "cups:slow"));
    ASSERT_TRUE(session.WaitFor([&] {
        std::vector<int> out = server.SheetsOut("slow");
        // Job 1 has a sheet on paper and job 2 is already pending or processing. This way the
        // abort hits the printing job while the next one has already been sent.
        return !out.empty() && out.back() >= 1 && Waiting(2);
    })) << DescribeScreen(session);
    // "a" asks about aborting the current document, and "y" confirms. The cancel report gives how
    // many of the 20 sheets came out.
    session.SendText("a");
    ASSERT_TRUE(session.WaitForText("abort this document")) << DescribeScreen(session);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForText("Job canceled:")) << DescribeScreen(session);
    EXPECT_NE(session.ScreenText().find("of 20 sheets came out"), std::string::npos)
        << DescribeScreen(session);
    // The job sent ahead goes on, followed next: its sheets count as printed.
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    // Only NEXT.TXT counts as printed (its 2 pages); MANY.TXT is counted apart as aborted.
    EXPECT_NE(session.RawOutput().find("qspool: 1 document, 2 pages to cups:slow; 1 aborted"),
              std::string::npos)
        << session.RawOutput();
    // Job ids start at 1 on each private server, so 1 is MANY.TXT and 2 is NEXT.TXT.
    EXPECT_EQ(server.JobState(1), "canceled");
    EXPECT_EQ(server.JobState(2), "completed");
    std::vector<int> sheets = server.SheetsOut("slow");
    ASSERT_EQ(sheets.size(), 2u);
    // Fewer than 20 sheets shows the cancel reached the printer before the document ended. The
    // second entry shows job 2 printed in full.
    EXPECT_LT(sheets[0], 20);
    EXPECT_EQ(sheets[1], 2);
}

TEST_F(CupsFollowTest, QuitWithCancelLeavesNoJobOfTheRun) {
    cwd.Write("MANY.TXT", Pages(20));
    cwd.Write("NEXT.TXT", Pages(2));
    cwd.Write("LAST.TXT", Pages(2));
    TerminalSession session(QSPOOL_BIN, Options({"MANY.TXT", "NEXT.TXT", "LAST.TXT"}, "cups:slow"));
    // The job on paper and the one sent ahead.
    ASSERT_TRUE(session.WaitFor([&] {
        std::vector<int> out = server.SheetsOut("slow");
        return !out.empty() && out.back() >= 1 && Waiting(2);
    })) << DescribeScreen(session);
    // Quitting asks two questions: first whether to quit, then whether to cancel the jobs already
    // sent. Answering yes to both should cancel jobs 1 and 2.
    session.SendText("q");
    ASSERT_TRUE(session.WaitForText("want to quit")) << DescribeScreen(session);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForText("Cancel the jobs sent to the printer"))
        << DescribeScreen(session);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    // The cancels can take a moment on the server, so the empty-queue check is retried for up to 5
    // s before the states are read.
    ASSERT_TRUE(cups_test::WaitUntil([&] { return NoJobsLeft(); }, 5000));
    EXPECT_EQ(server.JobState(1), "canceled");
    EXPECT_EQ(server.JobState(2), "canceled");
    EXPECT_EQ(server.JobState(3), "");  // never sent
    // Only job 1 reached paper; job 2 was cancelled before any sheet of it, so it adds no entry.
    ASSERT_EQ(server.SheetsOut("slow").size(), 1u);
    EXPECT_LT(server.SheetsOut("slow")[0], 20);
    // The one cut short, and the two whose turn never came.
    EXPECT_NE(session.RawOutput().find("; 2 not printed"), std::string::npos)
        << session.RawOutput();
}

TEST_F(CupsFollowTest, QuitLeavingTheJobsNamesThemAndDoesNotWait) {
    cwd.Write("MANY.TXT", Pages(20));
    cwd.Write("NEXT.TXT", Pages(2));
    TerminalSession session(QSPOOL_BIN, Options({"MANY.TXT", "NEXT.TXT"}, "cups:slow"));
    // The test waits only until job 2 is queued, without waiting for a sheet, so the quit comes
    // while job 1 has most of its 20 pages to go.
    ASSERT_TRUE(session.WaitFor([&] { return Waiting(2); })) << DescribeScreen(session);
    session.SendText("q");
    ASSERT_TRUE(session.WaitForText("want to quit")) << DescribeScreen(session);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForText("Cancel the jobs sent to the printer"))
        << DescribeScreen(session);
    session.SendText("n");
    // The 3 s limit is far shorter than 20 slow sheets. Exiting within it shows that answering "n"
    // leaves without following the jobs.
    ASSERT_TRUE(session.WaitForExit(3000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_NE(session.RawOutput().find("MANY.TXT: left to print on cups:slow (job 1 stays queued)"),
              std::string::npos)
        << session.RawOutput();
    EXPECT_NE(session.RawOutput().find("NEXT.TXT: left to print on cups:slow (job 2 stays queued)"),
              std::string::npos)
        << session.RawOutput();
    EXPECT_NE(session.RawOutput().find("jobs 1, 2 stay queued on the printer"), std::string::npos)
        << session.RawOutput();
    EXPECT_TRUE(Waiting(1));
    EXPECT_TRUE(Waiting(2));
    // Clears the queue of the jobs this test left behind before the fixture's server is torn down.
    server.Tool({"cancel", "-a", "slow"});
}

TEST_F(CupsFollowTest, TheNextJobIsOnTheServerWhileTheFirstPrintsAndTheScreenStaysOnTheFirst) {
    cwd.Write("FIRST.TXT", Pages(4));
    cwd.Write("SECOND.TXT", Pages(3, "other"));
    int before = Requests();
    // Each poll below makes two JobState calls (one direct, one through Waiting). These are
    // counted here so they can be taken out of qspool's request total.
    int asked = 0;  // our own questions to the server, each one request
    auto start = std::chrono::steady_clock::now();
    TerminalSession session(QSPOOL_BIN, Options({"FIRST.TXT", "SECOND.TXT"}, "cups:slow"));
    bool firstDone = false;
    bool secondShown = false;  // a line of the second document in view while the first prints
    ASSERT_TRUE(session.WaitFor([&] {
        asked += 2;
        firstDone = server.JobState(1) == "completed";
        // Once set, secondShown stays set. A single poll that caught a line of the second document
        // is enough to fail the check below.
        secondShown = secondShown || session.ScreenText().find("other ") != std::string::npos;
        // The wait ends when job 2 reaches the server or job 1 completes, whichever comes first.
        // firstDone tells which one it was.
        return Waiting(2) || firstDone;
    })) << DescribeScreen(session);
    EXPECT_FALSE(firstDone) << "the second job should be sent while the first prints";
    // What the screen follows is still the first job and its document.
    ASSERT_TRUE(session.WaitForText("cups:slow: job 1", 2000)) << DescribeScreen(session);
    // Row 9 holds the "# Pages" field read by PagesLeftShown. Here the document name on that row
    // is checked.
    EXPECT_NE(session.RowText(9).find("FIRST.TXT"), std::string::npos) << DescribeScreen(session);
    // The page on paper is in view, and never a line of the document handed over meanwhile.
    EXPECT_NE(session.ScreenText().find(" first line"), std::string::npos)
        << DescribeScreen(session);
    EXPECT_FALSE(secondShown);
    // Then the second job, its document shown in turn.
    ASSERT_TRUE(session.WaitForText("cups:slow: job 2")) << DescribeScreen(session);
    EXPECT_NE(session.RowText(9).find("SECOND.TXT"), std::string::npos) << DescribeScreen(session);
    ASSERT_TRUE(session.WaitForExit(15000)) << DescribeScreen(session);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_EQ(server.SheetsOut("slow"), (std::vector<int>{4, 3}));
    EXPECT_NE(session.RawOutput().find("qspool: 2 documents, 7 pages to cups:slow"),
              std::string::npos)
        << session.RawOutput();
    // Two jobs sent and followed keep within four requests a second, beyond what each document
    // costs once (finding the queue, its job and document, the end's confirmation).
    EXPECT_LE(Requests() - before - asked, static_cast<int>(seconds * 4) + 20) << seconds << " s";
}

TEST_F(CupsFollowTest, NukeCancelsTheNextJobAlreadySentAndTheFirstCompletes) {
    cwd.Write("FIRST.TXT", Pages(6));
    cwd.Write("SECOND.TXT", Pages(2));
    TerminalSession session(QSPOOL_BIN, Options({"FIRST.TXT", "SECOND.TXT"}, "cups:slow"));
    // "n" is only pressed after job 2 is on the server. The deletion must therefore cancel a job
    // already sent, not just drop a file from qspool's list.
    ASSERT_TRUE(session.WaitFor([&] { return Waiting(2); })) << DescribeScreen(session);
    session.SendText("n");
    ASSERT_TRUE(session.WaitForText("delete the next doc")) << DescribeScreen(session);
    session.SendText("y");
    // "Que Empty" shows that the list of documents still to send is empty, while job 1 goes on
    // printing.
    ASSERT_TRUE(session.WaitForText("Que Empty")) << DescribeScreen(session);
    EXPECT_EQ(server.JobState(2), "canceled");
    ASSERT_TRUE(session.WaitForExit(15000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_EQ(server.JobState(1), "completed");
    EXPECT_EQ(server.SheetsOut("slow"), std::vector<int>{6});
    EXPECT_NE(session.RawOutput().find(
                  "qspool: 1 document, 6 pages to cups:slow; 1 removed from the queue"),
              std::string::npos)
        << session.RawOutput();
}

TEST_F(CupsFollowTest, AQueueThatCannotPrintSaysWhy) {
    cwd.Write("ONE.TXT", Pages(1));
    // Both queues exist but cannot print. One is disabled, so it is stopped; the other is
    // rejecting, so it refuses new jobs.
    ASSERT_TRUE(server.AddSlowQueue("stopped", 300));
    ASSERT_TRUE(server.Tool({"cupsdisable", "stopped"}));
    ASSERT_TRUE(server.AddSlowQueue("rejecting", 300));
    ASSERT_TRUE(server.Tool({"cupsreject", "rejecting"}));
    // Put right on the server, the window closes by itself and the document prints.
    const struct {
        const char* queue;
        const char* reason;
        const char* fix;
    } cases[] = {
        {"slwo", "The print server has no such printer.", nullptr},
        {"stopped", "The printer is stopped.", "cupsenable"},
        {"rejecting", "The printer is not accepting jobs.", "cupsaccept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        // Each case starts a fresh qspool run on the same one-page document.
        TerminalSession session(QSPOOL_BIN, Options({"ONE.TXT"}, std::string("cups:") + c.queue));
        ASSERT_TRUE(session.WaitForText("Printer ERROR")) << DescribeScreen(session);
        EXPECT_TRUE(session.WaitForText(c.reason, 2000)) << DescribeScreen(session);
        if (c.fix == nullptr) {
            session.SendText("o");  // output to the screen only: the run ends
            ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
            continue;
        }
        // The fix is applied on the server while qspool waits in the window. No key is sent, so
        // the run must notice on its own that the queue can print.
        ASSERT_TRUE(server.Tool({c.fix, c.queue}));
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0);
        EXPECT_EQ(server.SheetsOut(c.queue), std::vector<int>{1});
    }
}

TEST_F(CupsFollowTest, WithoutATerminalOneLineSaysWhatTheRunWaitsFor) {
    cwd.Write("TWO.TXT", Pages(2));
    RunOptions options = Options({"TWO.TXT"}, "cups:slow");
    // Errors go to a separate stream. This lets the exact wait line be compared alone, apart from
    // the summary on the normal output.
    options.separateErrors = true;
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    // Without a terminal there is no window. Each job gets one line on the error stream naming its
    // document, job id and sheet count.
    EXPECT_EQ(result.errors, "qspool: TWO.TXT: waiting for cups:slow to print job 1 (2 sheets)\n");
    EXPECT_NE(result.output.find("qspool: 1 document, 2 pages to cups:slow"), std::string::npos)
        << result.output;
    EXPECT_EQ(server.SheetsOut("slow"), std::vector<int>{2});
}

TEST_F(CupsFollowTest, WithoutATerminalEachDocumentOfAChainIsFollowedInTurn) {
    cwd.Write("A.TXT", Pages(2));
    cwd.Write("B.TXT", Pages(1));
    cwd.Write("C.TXT", Pages(2));
    RunOptions options = Options({"A.TXT", "B.TXT", "C.TXT"}, "cups:slow");
    options.separateErrors = true;
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    // The lines come in job order, and "sheet" is singular for B.TXT's one page. Each document is
    // waited on in turn.
    EXPECT_EQ(result.errors,
              "qspool: A.TXT: waiting for cups:slow to print job 1 (2 sheets)\n"
              "qspool: B.TXT: waiting for cups:slow to print job 2 (1 sheet)\n"
              "qspool: C.TXT: waiting for cups:slow to print job 3 (2 sheets)\n");
    EXPECT_NE(result.output.find("qspool: 3 documents, 5 pages to cups:slow"), std::string::npos)
        << result.output;
    EXPECT_EQ(server.SheetsOut("slow"), (std::vector<int>{2, 1, 2}));
}

TEST_F(CupsFollowTest, CtrlCInTheWaitAfterTheScreenIsBackStillWritesTheSummary) {
    // The sensor off: the jobs are handed over and the way out waits for the printer to take
    // them, the terminal already back.
    cwd.Write(
        "QSCONFIG.CFG",
        ConfigRecordBytes({.sensor = 0, .saveScreen = 0, .pageLength = 20, .printerCps = 2000}));
    cwd.Write("MANY.TXT", Pages(20));
    TerminalSession session(QSPOOL_BIN, Options({"MANY.TXT"}, "cups:slow"));
    ASSERT_TRUE(session.WaitFor([&] {
        // The wait line appears on the raw output once the screen has been given back, so the
        // signal lands in that final wait.
        return session.RawOutput().find("qspool: waiting up to") != std::string::npos;
    })) << session.RawOutput();
    session.Signal(SIGINT);
    ASSERT_TRUE(session.WaitForExit(3000)) << session.RawOutput();
    // 128 + SIGINT (130 on Linux) is the exit status for an interrupt.
    EXPECT_EQ(session.ExitCode(), 128 + SIGINT);
    EXPECT_NE(session.RawOutput().find("has not yet printed 1 job; it stays queued there"),
              std::string::npos)
        << session.RawOutput();
    EXPECT_NE(session.RawOutput().find("qspool: 1 document, 20 pages to cups:slow"),
              std::string::npos)
        << session.RawOutput();
    server.Tool({"cancel", "-a", "slow"});
}

TEST_F(CupsFollowTest, WithoutATerminalCtrlCInTheWaitLeavesTheJobsAndWritesTheSummary) {
    cwd.Write("MANY.TXT", Pages(20));
    cwd.Write("NEXT.TXT", Pages(2));
    RunOptions options = Options({"MANY.TXT", "NEXT.TXT"}, "cups:slow");
    options.separateErrors = true;
    // The harness sends SIGINT itself once signalWhen returns true for the output and errors seen
    // so far.
    options.signal = SIGINT;
    // Once the next document's job is on the server too.
    options.signalWhen = [&](const std::string&, const std::string& errors) {
        // Both conditions must hold: qspool has announced its wait on job 1, and job 2 is already
        // on the server. Then both jobs are left queued by the interrupt.
        return errors.find("to print job 1") != std::string::npos && Waiting(2);
    };
    // The 10 s limit bounds the whole console run, including the wait for the signal condition.
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options, 10000);
    EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.output << result.errors;
    EXPECT_NE(result.errors.find("MANY.TXT: left to print on cups:slow (job 1 stays queued)"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("NEXT.TXT: left to print on cups:slow (job 2 stays queued)"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.output.find("jobs 1, 2 stay queued on the printer"), std::string::npos)
        << result.output;
    EXPECT_TRUE(Waiting(1));
    EXPECT_TRUE(Waiting(2));
    server.Tool({"cancel", "-a", "slow"});
}

TEST_F(CupsFollowTest, WithoutATerminalAMissingQueueGivesItsTrueReason) {
    cwd.Write("ONE.TXT", Pages(1));
    ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, Options({"ONE.TXT"}, "cups:slwo"));
    // 160 is the runtime-error status. The output must give the server's own reason for the
    // missing queue and must not read as a failed connection.
    EXPECT_EQ(result.exitCode, 160) << result.output;
    EXPECT_NE(result.output.find("The print server has no such printer."), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Unable to connect"), std::string::npos) << result.output;
}

// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads back
    // the one it chose. The socket is closed so the second cupsd can bind that port.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The value stays 0 if bind or getsockname fails, and the test asserts on that.
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

TEST_F(CupsFollowTest, AServerElsewhereIsNamedOnScreenAndInTheSummary) {
    int port = FreePort();
    ASSERT_GT(port, 0);
    // A second cupsd on a real TCP port stands for a server elsewhere. The fixture's own server is
    // reached through its socket instead.
    CupsTestServer remote(port);
    if (!remote.Running()) GTEST_SKIP() << "a second cupsd cannot start: " << remote.Error();
    ASSERT_TRUE(remote.AddSlowQueue("far", 200)) << remote.ErrorLog();
    cwd.Write("TWO.TXT", Pages(2));
    std::string elsewhereServer = "127.0.0.1:" + std::to_string(port);
    const struct {
        std::string printer;
        std::string cupsServer;
        std::string named;
    } cases[] = {
        {"cups:far", elsewhereServer, "cups:far on " + elsewhereServer},
        {"cups://" + elsewhereServer + "/far", server.Socket(),
         "cups://" + elsewhereServer + "/far"},
    };
    // Both cases print on the same remote queue. The remote's job list should therefore grow by
    // one per case: 1, then 2.
    int jobs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        RunOptions options = Options({"TWO.TXT"}, c.printer);
        options.env["CUPS_SERVER"] = c.cupsServer;
        TerminalSession session(QSPOOL_BIN, options);
        ASSERT_TRUE(session.WaitForText(c.named + ": job")) << DescribeScreen(session);
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0);
        EXPECT_NE(session.RawOutput().find("2 pages to " + c.named), std::string::npos)
            << session.RawOutput();
        EXPECT_EQ(remote.SheetsOut("far").size(), static_cast<std::size_t>(++jobs));
    }
}

}  // namespace

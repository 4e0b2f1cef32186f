// A CUPS job followed on a private cupsd whose printer prints slowly: sheets as the printer
// reports them, an empty tray on the way, a cancel, and a queue that is not there.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "printer/cups_printer.h"
#include "support/cups_test_server.h"

namespace {

class CupsJobFollowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new CupsTestServer();
        if (server_->Running()) server_->AddSlowQueue("slow", 200);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->Running()) GTEST_SKIP() << "cupsd cannot start here: " << server_->Error();
        setenv("CUPS_SERVER", server_->Socket().c_str(), 1);
        cupsSetServer(nullptr);
    }

    // Hands over a document of `sheets` pages as one job; its id is the port's SentJobId.
    static void HandOverTo(PrinterPort& port, int sheets) {
        port.BeginDocument("pages.txt");
        for (int i = 1; i <= sheets; ++i) {
            std::string page = "page " + std::to_string(i) + "\r\n\f";
            EXPECT_TRUE(port.Write(page.data(), page.size())) << port.FailureReason();
        }
        port.EndDocument();
    }
    static std::unique_ptr<PrinterPort> HandOver(int sheets) {
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slow"));
        HandOverTo(*port, sheets);
        return port;
    }

    // Polls the job as the screen does until `done` says so or the deadline passes.
    template <typename Done>
    static bool Follow(PrinterPort& port, PrinterJobProgress& progress, Done done,
                       int timeoutMs = 10000) {
        return Follow(port, port.SentJobId(), progress, done, timeoutMs);
    }
    template <typename Done>
    static bool Follow(PrinterPort& port, int jobId, PrinterJobProgress& progress, Done done,
                       int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!port.JobProgress(jobId, progress)) return false;
            if (done(progress)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static CupsTestServer* server_;
};

CupsTestServer* CupsJobFollowTest::server_ = nullptr;

TEST_F(CupsJobFollowTest, SheetsCountUpAsReportedAndTheJobEndsCompleted) {
    std::unique_ptr<PrinterPort> port = HandOver(4);
    PrinterJobProgress progress;
    int lastReported = 0;
    bool sawPartial = false;
    ASSERT_TRUE(Follow(*port, progress, [&](const PrinterJobProgress& p) {
        EXPECT_GE(p.sheetsReported, lastReported);
        lastReported = p.sheetsReported;
        if (!p.completed) {
            // Never a whole sheet ahead of the printer's word.
            EXPECT_LT(p.sheets, p.sheetsReported + 1.0);
            sawPartial = sawPartial || (p.sheetsReported > 0 && p.sheetsReported < 4);
        }
        return p.ended;
    }));
    EXPECT_TRUE(progress.completed);
    EXPECT_EQ(progress.totalSheets, 4);
    EXPECT_DOUBLE_EQ(progress.sheets, 4.0);
    EXPECT_TRUE(sawPartial);
    EXPECT_EQ(server_->SheetsOut("slow").back(), 4);
}

TEST_F(CupsJobFollowTest, AnEmptyTrayRaisesTheAlarmInPlainWordsUntilItIsFilled) {
    cups_test::WriteWholeFile(server_->PaperOutTrigger("slow"), "");
    std::unique_ptr<PrinterPort> port = HandOver(2);
    PrinterJobProgress progress;
    ASSERT_TRUE(Follow(*port, progress, [](const PrinterJobProgress& p) {
        return !p.alarm.empty();
    })) << server_->ErrorLog();
    EXPECT_EQ(progress.alarm, "The printer is out of paper.");
    EXPECT_FALSE(progress.ended);
    std::remove(server_->PaperOutTrigger("slow").c_str());
    ASSERT_TRUE(Follow(*port, progress, [](const PrinterJobProgress& p) { return p.ended; }));
    EXPECT_TRUE(progress.completed);
    EXPECT_TRUE(progress.alarm.empty());
    EXPECT_EQ(server_->SheetsOut("slow").back(), 2);
}

TEST_F(CupsJobFollowTest, ACanceledJobStopsThePrinterWithFewerSheets) {
    std::unique_ptr<PrinterPort> port = HandOver(20);
    PrinterJobProgress progress;
    ASSERT_TRUE(
        Follow(*port, progress, [](const PrinterJobProgress& p) { return p.sheetsReported >= 1; }));
    ASSERT_TRUE(port->CancelJob(port->SentJobId()));
    ASSERT_TRUE(port->JobProgress(port->SentJobId(), progress));
    EXPECT_TRUE(progress.ended);
    EXPECT_FALSE(progress.completed);
    std::string out;
    ASSERT_TRUE(cups_test::WaitUntil(
        [&] {
            return server_->Tool({"lpstat", "-o", "slow"}, &out) && out.empty();
        },
        5000));
    EXPECT_LT(server_->SheetsOut("slow").back(), 20);
    // Canceled at the user's word: nothing for the end of the run to wait for or report.
    std::vector<std::string> refused;
    port->AwaitJobs(0, refused);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(port->UnconfirmedJobs(), 0);
}

TEST_F(CupsJobFollowTest, TwoJobsAreFollowedEachByItsIdAndCanceledApart) {
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slow"));
    // Long enough to be on paper still when the rounds, four requests a second with the
    // questions of the handing over, come to the second job.
    HandOverTo(*port, 8);
    int first = port->SentJobId();
    HandOverTo(*port, 3);
    int second = port->SentJobId();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    PrinterJobProgress progress;
    ASSERT_TRUE(Follow(*port, first, progress,
                       [](const PrinterJobProgress& p) { return p.sheetsReported >= 1; }));
    EXPECT_EQ(progress.jobId, first);
    // The job sent ahead waits behind the one on paper, and is canceled alone.
    ASSERT_TRUE(port->JobProgress(second, progress));
    EXPECT_EQ(progress.jobId, second);
    EXPECT_EQ(progress.sheetsReported, 0);
    ASSERT_TRUE(port->CancelJob(second));
    ASSERT_TRUE(port->JobProgress(second, progress));
    EXPECT_TRUE(progress.ended);
    EXPECT_FALSE(port->CancelJob(second));  // once only
    ASSERT_TRUE(
        Follow(*port, first, progress, [](const PrinterJobProgress& p) { return p.ended; }));
    EXPECT_TRUE(progress.completed);
    EXPECT_EQ(server_->SheetsOut("slow").back(), 8);
    EXPECT_EQ(server_->JobState(second), "canceled");
    EXPECT_EQ(server_->JobState(first), "completed");
}

TEST_F(CupsJobFollowTest, CancelingAllLeavesNoJobAndLeavingNamesEveryJobStillToPrint) {
    {
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slow"));
        HandOverTo(*port, 20);
        HandOverTo(*port, 2);
        port->CancelJobs();
        EXPECT_TRUE(server_->WaitForJobsDone("slow", 5000));
        EXPECT_EQ(port->UnconfirmedJobs(), 0);
    }
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slow"));
    HandOverTo(*port, 20);
    int first = port->SentJobId();
    HandOverTo(*port, 2);
    int second = port->SentJobId();
    port->LeaveJobs();
    std::vector<PrinterPort::LeftJob> left = port->LeftJobs();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, first);
    EXPECT_EQ(left[1].id, second);
    EXPECT_EQ(port->UnconfirmedJobs(), 0);
    port->CancelJobs();
    EXPECT_TRUE(server_->WaitForJobsDone("slow", 5000));
}

TEST_F(CupsJobFollowTest, AQueueThatIsNotThereSaysSo) {
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slwo"));
    EXPECT_NE(port->Status(), kPrinterReadyStatus);
    EXPECT_EQ(port->OpenFailure(), "The print server has no such printer.");
    // The run-time error line gives the same reason, not a failure to connect.
    EXPECT_FALSE(port->Write("x\r\n", 3) && port->Flush());
    EXPECT_STREQ(port->FailureReason(), "The print server has no such printer.");
}

}  // namespace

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

    // Hands over a document of `sheets` pages as one job.
    static std::unique_ptr<PrinterPort> HandOver(int sheets) {
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slow"));
        port->BeginDocument("pages.txt");
        for (int i = 1; i <= sheets; ++i) {
            std::string page = "page " + std::to_string(i) + "\r\n\f";
            EXPECT_TRUE(port->Write(page.data(), page.size())) << port->FailureReason();
        }
        port->EndDocument();
        return port;
    }

    // Polls the job as the screen does until `done` says so or the deadline passes.
    template <typename Done>
    static bool Follow(PrinterPort& port, PrinterJobProgress& progress, Done done,
                       int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!port.JobProgress(progress)) return false;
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
    ASSERT_TRUE(port->CancelJob());
    ASSERT_TRUE(port->JobProgress(progress));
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

TEST_F(CupsJobFollowTest, AQueueThatIsNotThereSaysSo) {
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("slwo"));
    EXPECT_NE(port->Status(), kPrinterReadyStatus);
    EXPECT_EQ(port->OpenFailure(), "The print server has no such printer.");
    // The run-time error line gives the same reason, not a failure to connect.
    EXPECT_FALSE(port->Write("x\r\n", 3) && port->Flush());
    EXPECT_STREQ(port->FailureReason(), "The print server has no such printer.");
}

}  // namespace

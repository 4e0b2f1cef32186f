// The CUPS printer port: the status byte of a queue's state, and jobs on a private cupsd.
#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "support/cups_test_server.h"

namespace {

struct StatusCase {
    const char* name;
    CupsQueueState state;
    int expected;
};

// The rows change one thing at a time: whether the server answers (first field), the IPP state,
// whether jobs are accepted (third field), and the reason keywords. Reasons ending in -warning or
// -report keep the ready byte 144. Media-empty, media-needed and media-empty-error give 176 with
// or without the -error suffix. A stopped queue that is also out of paper gives 160, not 128 or
// 176.
TEST(CupsStatusByte, MapsQueueStateToBiosByte) {
    const StatusCase cases[] = {
        {"idle", {true, kIppPrinterIdle, true, {"none"}}, 144},
        {"processing", {true, kIppPrinterProcessing, true, {}}, 144},
        {"harmless reasons",
         {true,
          kIppPrinterProcessing,
          true,
          {"connecting-to-device", "media-low-warning", "cups-missing-filter-warning"}},
         144},
        {"server unreachable", {false, kIppPrinterIdle, true, {}}, 8},
        {"stopped", {true, kIppPrinterStopped, true, {"paused"}}, 128},
        {"rejecting jobs", {true, kIppPrinterIdle, false, {}}, 128},
        {"offline report", {true, kIppPrinterIdle, true, {"offline-report"}}, 128},
        {"media empty", {true, kIppPrinterProcessing, true, {"media-empty-error"}}, 176},
        {"media empty bare", {true, kIppPrinterIdle, true, {"media-empty"}}, 176},
        {"media needed", {true, kIppPrinterIdle, true, {"media-needed"}}, 176},
        {"media empty warning only", {true, kIppPrinterIdle, true, {"media-empty-warning"}}, 144},
        {"stopped and out of paper", {true, kIppPrinterStopped, true, {"media-empty-error"}}, 160},
        {"jam", {true, kIppPrinterStopped, true, {"media-jam"}}, 136},
        {"cover open error", {true, kIppPrinterProcessing, true, {"cover-open-error"}}, 152},
        {"unknown error", {true, kIppPrinterProcessing, true, {"vendor-thing-error"}}, 152},
        {"fault as report", {true, kIppPrinterIdle, true, {"toner-empty-report"}}, 144},
    };
    for (const StatusCase& c : cases) {
        // The row's name is printed beside a failed comparison, so a wrong byte points straight to
        // its case.
        EXPECT_EQ(CupsStatusByte(c.state), c.expected) << c.name;
    }
}

// Points libcups (which caches the server name) at `server`.
void UseServer(const CupsTestServer& server) {
    // The third argument of 1 replaces any earlier value, so a test with its own server can take
    // over from the shared one.
    setenv("CUPS_SERVER", server.Socket().c_str(), 1);
    // Passing nullptr drops the server name libcups has cached, so its next request reads
    // CUPS_SERVER again.
    cupsSetServer(nullptr);
}

class CupsPrinterTest : public ::testing::Test {
  protected:
    // One cupsd serves every test of the fixture, and its queues are added only once. Jobs
    // therefore pile up across tests, and each test counts from the jobs it found at its start.
    static void SetUpTestSuite() {
        server_ = new CupsTestServer();
        if (server_->Running()) {
            UseServer(*server_);
            server_->AddQueue("office");
            // While a job runs, this command writes a STATE: +media-empty-error line to stderr,
            // which is how a CUPS filter adds a printer-state reason. The queue reads ready until
            // it has printed once.
            server_->AddQueue("dry", "echo 'STATE: +media-empty-error' >&2");
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // The server is pointed to again before each test, because CupsPrinterServerGone sets
        // CUPS_SERVER to a server of its own.
        if (!server_->Running()) GTEST_SKIP() << "cupsd cannot start here: " << server_->Error();
        UseServer(*server_);
    }

    // Each call opens a new port, because a port repeats its last answer until bytes are written
    // to it (see StatusFollowsTheQueueLive). These checks must see the queue's state as it is now.
    static uint8_t FreshStatus(const std::string& queue) {
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter(queue));
        return port->Status();
    }

    static void Print(PrinterPort& port, const std::string& bytes) {
        ASSERT_TRUE(port.Write(bytes.data(), bytes.size())) << port.FailureReason();
    }

    static CupsTestServer* server_;
};

CupsTestServer* CupsPrinterTest::server_ = nullptr;

TEST_F(CupsPrinterTest, EachDocumentIsOneJobWithExactlyItsBytes) {
    // These are the jobs earlier tests left on the shared queue; the new ones are read from index
    // before.size() on.
    std::vector<std::string> before = server_->JobBytes("office");
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    // Larger than one write chunk, with bytes a text filter would mangle.
    std::string first;
    for (int i = 0; i < 3000; ++i) first += "line " + std::to_string(i) + "\r\n";
    first += std::string("\f\x1b\x18\0\xff", 5);
    port->BeginDocument("first.txt");
    // Written in pieces of 70 bytes, this is 456 writes, and the port must join all of them into a
    // single job.
    for (std::size_t at = 0; at < first.size(); at += 70) Print(*port, first.substr(at, 70));
    port->EndDocument();
    port->BeginDocument("second.txt");
    Print(*port, "copy\r\n");
    EXPECT_EQ(port->Status(), kPrinterReadyStatus);  // a query in the middle loses nothing
    Print(*port, "copy\r\n\f");
    port->EndDocument();
    // Flush pushes any buffered bytes to the server before the test waits on the queue.
    ASSERT_TRUE(port->Flush()) << port->FailureReason();

    ASSERT_TRUE(server_->WaitForJobsDone("office")) << server_->ErrorLog();
    std::vector<std::string> jobs = server_->JobBytes("office");
    // Exactly two new jobs, one per document; the status query between writes adds none.
    ASSERT_EQ(jobs.size(), before.size() + 2);
    EXPECT_EQ(jobs[before.size()], first);
    EXPECT_EQ(jobs[before.size() + 1], "copy\r\ncopy\r\n\f");
}

TEST_F(CupsPrinterTest, BytesOutsideADocumentGoAsAJobOfTheirOwn) {
    std::size_t before = server_->JobBytes("office").size();
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    // These bytes are written before any BeginDocument, so they must become a job of their own,
    // queued ahead of the document's job.
    Print(*port, "\x18\f");
    port->BeginDocument("next.txt");
    Print(*port, "text\r\n");
    port->EndDocument();
    ASSERT_TRUE(server_->WaitForJobsDone("office"));
    std::vector<std::string> jobs = server_->JobBytes("office");
    ASSERT_EQ(jobs.size(), before + 2);
    EXPECT_EQ(jobs[before], "\x18\f");
    EXPECT_EQ(jobs[before + 1], "text\r\n");
}

TEST_F(CupsPrinterTest, AnEmptyDocumentMakesNoJob) {
    std::size_t before = server_->JobBytes("office").size();
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    port->BeginDocument("empty.txt");
    port->EndDocument();
    // A document with no bytes still flushes without error, and no job reaches the queue.
    EXPECT_TRUE(port->Flush());
    ASSERT_TRUE(server_->WaitForJobsDone("office"));
    EXPECT_EQ(server_->JobBytes("office").size(), before);
}

TEST_F(CupsPrinterTest, StatusFollowsTheQueueLive) {
    EXPECT_EQ(FreshStatus("office"), 144);
    // cupsdisable stops the queue; as in the table's stopped row, that reads 128.
    ASSERT_TRUE(server_->Tool({"cupsdisable", "office"}));
    EXPECT_EQ(FreshStatus("office"), 128);
    // The queue is enabled again before it is set to reject, so the next 128 comes from the
    // rejection alone.
    ASSERT_TRUE(server_->Tool({"cupsenable", "office"}));
    ASSERT_TRUE(server_->Tool({"cupsreject", "office"}));
    EXPECT_EQ(FreshStatus("office"), 128);
    ASSERT_TRUE(server_->Tool({"cupsaccept", "office"}));
    EXPECT_EQ(FreshStatus("office"), 144);

    // One port keeps asking: a byte written makes the next query go to the server.
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    EXPECT_EQ(port->Status(), 144);
    ASSERT_TRUE(server_->Tool({"cupsdisable", "office"}));
    // The queue is stopped after the port has already answered; without a write, the port would go
    // on reporting 144.
    port->BeginDocument("held.txt");
    Print(*port, "held\r\n");
    // The write just before this call makes the port ask the server again, and the server now
    // reports the queue stopped.
    EXPECT_EQ(port->Status(), 128);
    ASSERT_TRUE(server_->Tool({"cupsenable", "office"}));
    Print(*port, "more\r\n");
    EXPECT_EQ(port->Status(), 144);
    port->EndDocument();
    ASSERT_TRUE(server_->WaitForJobsDone("office"));
    // The job waits while the queue is stopped and prints after cupsenable, with both writes in
    // one job.
    EXPECT_EQ(server_->JobBytes("office").back(), "held\r\nmore\r\n");
}

TEST_F(CupsPrinterTest, AFilterReportingMediaEmptyReadsOutOfPaper) {
    // Before any job, the dry queue carries no reason and reads ready.
    EXPECT_EQ(FreshStatus("dry"), 144);
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("dry"));
    port->BeginDocument("page.txt");
    Print(*port, "page\r\n");
    port->EndDocument();
    ASSERT_TRUE(server_->WaitForJobsDone("dry"));
    // The media-empty-error reason set by the filter stays on the queue after the job, so the
    // table's out-of-paper byte shows.
    EXPECT_EQ(FreshStatus("dry"), 176);
}

TEST_F(CupsPrinterTest, DefaultDestinationAndMissingQueue) {
    // Makes office the server's default destination, which an empty queue name then selects.
    ASSERT_TRUE(server_->Tool({"lpadmin", "-d", "office"}));
    std::unique_ptr<PrinterPort> byDefault(OpenCupsPrinter(""));
    EXPECT_EQ(byDefault->Status(), 144);
    EXPECT_STREQ(byDefault->DeviceName(), "cups:office");

    std::unique_ptr<PrinterPort> missing(OpenCupsPrinter("nosuchqueue"));
    // A queue the server does not know reads the same as an unreachable server.
    EXPECT_EQ(missing->Status(), 8);
    missing->BeginDocument("lost.txt");
    EXPECT_TRUE(missing->Write("x\r\n", 3));  // buffered; the failure shows at the flush
    EXPECT_FALSE(missing->Flush());
    // Once a flush has failed, the port stays failed and refuses any further write.
    EXPECT_FALSE(missing->Write("y\r\n", 3));
    EXPECT_EQ(missing->RuntimeErrorCode(), 160);
    EXPECT_STRNE(missing->FailureReason(), "");
    EXPECT_STREQ(missing->DeviceName(), "cups:nosuchqueue");
}

TEST(CupsPrinterServerGone, WritesFailAndStatusReadsIoError) {
    // The test runs its own server, so stopping it leaves the fixture's shared server running.
    CupsTestServer server;
    if (!server.Running()) GTEST_SKIP() << "cupsd cannot start here: " << server.Error();
    UseServer(server);
    ASSERT_TRUE(server.AddQueue("office"));
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    EXPECT_EQ(port->Status(), 144);
    port->BeginDocument("cut.txt");
    ASSERT_TRUE(port->Write("before\r\n", 8));
    ASSERT_TRUE(port->Flush());
    server.Stop();

    // A new port to the stopped server reads 8 at once. The old port is checked only after its
    // writes fail.
    EXPECT_EQ(std::unique_ptr<PrinterPort>(OpenCupsPrinter("office"))->Status(), 8);
    std::string line(1000, 'x');
    bool failed = false;
    // The first bytes after the stop may still fit the socket's buffer.
    for (int i = 0; i < 2000 && !failed; ++i) {
        // Writes up to 2000 lines of 1000 bytes, about 2 MB in all, and stops at the first failed
        // write or flush.
        failed = !port->Write(line.data(), line.size()) || !port->Flush();
    }
    EXPECT_TRUE(failed);
    EXPECT_STRNE(port->FailureReason(), "");
    EXPECT_EQ(port->Status(), 8);
    port->EndDocument();  // gives up quietly
    // The failure outlasts EndDocument: the port stays failed after the document is closed.
    EXPECT_FALSE(port->Flush());
}

}  // namespace

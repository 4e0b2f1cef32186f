// The CUPS printer port: the status byte of a queue's state, and jobs on a private cupsd.
#include "printer/cups_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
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

// The cases fix the byte for each queue state with no live server. An unreachable server reads 8
// whatever else is set. A stopped, rejecting or offline-report queue reads 128. Every form of
// media empty or media needed reads 176, even as a warning or report, while media low stays at
// 144. A stopped queue out of paper reads 160 rather than either, and a jam reads 136. Any other
// reason ending in -error reads 152, but the same fault as a -report leaves the ready byte.
TEST(CupsStatusByte, MapsQueueStateToBiosByte) {
    // The fields go in this order: reachable, printer state, accepting jobs, state reasons.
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
        {"media empty warning", {true, kIppPrinterIdle, true, {"media-empty-warning"}}, 176},
        {"media needed warning", {true, kIppPrinterIdle, true, {"media-needed-warning"}}, 176},
        {"media needed report", {true, kIppPrinterIdle, true, {"media-needed-report"}}, 176},
        {"media low warning", {true, kIppPrinterIdle, true, {"media-low-warning"}}, 144},
        {"stopped and out of paper", {true, kIppPrinterStopped, true, {"media-empty-error"}}, 160},
        {"jam", {true, kIppPrinterStopped, true, {"media-jam"}}, 136},
        {"cover open error", {true, kIppPrinterProcessing, true, {"cover-open-error"}}, 152},
        {"unknown error", {true, kIppPrinterProcessing, true, {"vendor-thing-error"}}, 152},
        {"fault as report", {true, kIppPrinterIdle, true, {"toner-empty-report"}}, 144},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(CupsStatusByte(c.state), c.expected) << c.name;
    }
}

TEST(CupsDestination, QueueAndFormat) {
    const struct {
        const char* spec;
        bool ok;
        const char* queue;
        CupsFormat format;
    } cases[] = {
        {"office", true, "office", CupsFormat::Auto},
        {"", true, "", CupsFormat::Auto},
        {"office?format=raw", true, "office", CupsFormat::Raw},
        {"office?format=text", true, "office", CupsFormat::Text},
        {"?format=raw", true, "", CupsFormat::Raw},
        {"office?format=raw&format=auto", true, "office", CupsFormat::Auto},
        {"office?format=pdf", false, "office", CupsFormat::Auto},
        {"office?colour=yes", false, "office", CupsFormat::Auto},
    };
    // The queue name comes before '?' and the options after it. format=raw and format=text pick
    // the format, and a later format overrides an earlier one. An unknown format or key fails with
    // an error, but the queue is still filled in, and the error is empty exactly when parsing
    // succeeds.
    for (const auto& c : cases) {
        CupsDestination destination;
        std::string error;
        EXPECT_EQ(ParseCupsDestination(c.spec, destination, error), c.ok) << c.spec;
        EXPECT_EQ(destination.queue, c.queue) << c.spec;
        // The format is checked only on success; a failed parse gives no format to check.
        if (c.ok) {
            EXPECT_EQ(destination.format, c.format) << c.spec;
        }
        EXPECT_EQ(error.empty(), c.ok) << c.spec;
    }
    // A destination that does not parse fails at the first byte, with the reason.
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office?format=pdf"));
    // An unparsable spec still yields a port. It reports 8, refuses every write, names the bad
    // option in its reason and keeps the queue in its device name.
    EXPECT_EQ(port->Status(), 8);
    EXPECT_FALSE(port->Write("x", 1));
    EXPECT_NE(std::string(port->FailureReason()).find("format=pdf"), std::string::npos);
    EXPECT_STREQ(port->DeviceName(), "cups:office");
}

using Options = std::vector<std::pair<std::string, std::string>>;

TEST(CupsTextJob, OptionsFitThePageLengthAndWidthOnTheSheet) {
    // Sizes and margins are in hundredths of a millimetre: A4 is 21000 × 29700, and each margin of
    // 635 is 6.35 mm, which the options give as 18.00 points.
    const CupsMedia a4{"iso_a4_210x297mm", 21000, 29700, 635, 635, 635, 635};
    const CupsMedia letter{"na_letter_8.5x11in", 21590, 27940, 635, 635, 635, 635};
    const Options a4Margins = {{"page-left", "18.00"},
                               {"page-right", "18.00"},
                               {"page-top", "18.00"},
                               {"page-bottom", "18.00"}};
    // Joins the leading options, the margins and the trailing ones, in the order TextJobOptions is
    // expected to emit them.
    auto with = [](Options head, const Options& middle, Options tail) {
        head.insert(head.end(), middle.begin(), middle.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const struct {
        const char* name;
        CupsMedia media;
        DocumentLayout layout;
        Options expected;
    } cases[] = {
        // 65 lines in 805.9 points, 80 characters in 559.3 points.
        {"A4, 63 lines of 80",
         a4,
         {TextEncoding::Cp437, 63, 80},
         with({{"media", "iso_a4_210x297mm"}, {"wrap", "false"}}, a4Margins,
              {{"lpi", "5.9"}, {"cpi", "10.3"}})},
        // 65 lines in 756 points: 6.19 rounds up; 80 characters in 576 points: exactly 10.
        {"Letter, 63 lines of 80",
         letter,
         {TextEncoding::Cp437, 63, 80},
         with({{"media", "na_letter_8.5x11in"}, {"wrap", "false"}}, a4Margins,
              {{"lpi", "6.2"}, {"cpi", "10.0"}})},
        {"margin widens the line",
         letter,
         {TextEncoding::Utf8, 63, 90},
         with({{"media", "na_letter_8.5x11in"}, {"wrap", "false"}}, a4Margins,
              {{"lpi", "6.2"}, {"cpi", "11.3"}})},
        {"no page breaks keeps the queue's line spacing",
         a4,
         {TextEncoding::Cp437, 0, 80},
         with({{"media", "iso_a4_210x297mm"}, {"wrap", "false"}}, a4Margins, {{"cpi", "10.3"}})},
        {"no media known", {}, {TextEncoding::Cp437, 63, 80}, {{"wrap", "false"}}},
    };
    // Spacing is rounded up to one decimal so the page still fits: 80 characters in 559.3 points
    // is 80 × 72 / 559.3 ≈ 10.298 cpi, sent as 10.3, and 90 in 576 points is 11.25, sent as 11.3.
    // With zero lines per page no lpi is sent, and with no media known only wrap=false remains.
    for (const auto& c : cases) EXPECT_EQ(TextJobOptions(c.media, c.layout), c.expected) << c.name;
}

TEST(CupsTextJob, StreamIsUtf8WithoutTheLineEndAfterTheLastFormFeed) {
    const struct {
        const char* name;
        TextEncoding encoding;
        std::vector<std::string> writes;
        std::string sent;  // what has gone out after the writes
        std::string held;  // what waits for the next byte
    } cases[] = {
        {"code page 437 converted",
         TextEncoding::Cp437,
         {"Caf\x82 \xC9\xCD\xBB\r\n"},
         "Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n",
         ""},
        {"control bytes kept", TextEncoding::Cp437, {"a\tb\x01\r\n"}, "a\tb\x01\r\n", ""},
        {"UTF-8 as it is", TextEncoding::Utf8, {"Caf\xC3\xA9\r\n"}, "Caf\xC3\xA9\r\n", ""},
        {"each stray byte in UTF-8 one U+FFFD",
         TextEncoding::Utf8,
         {"Caf\xE9 \xE2\x82 \xE2\x82\xAC\r\n"},
         "Caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xE2\x82\xAC\r\n",
         ""},
        {"Latin-1 converted",
         TextEncoding::Latin1,
         {"Caf\xE9 \xB5\r\n"},
         "Caf\xC3\xA9 \xC2\xB5\r\n",
         ""},
        {"line end after a form feed held",
         TextEncoding::Cp437,
         {"end\r\n", "\f\r\n"},
         "end\r\n\f",
         "\r\n"},
        {"held line end released by more text",
         TextEncoding::Cp437,
         {"\f\r\n", "next\r\n"},
         "\f\r\nnext\r\n",
         ""},
        {"held across split writes", TextEncoding::Cp437, {"\f", "\r", "\n"}, "\f", "\r\n"},
        {"two form feeds", TextEncoding::Cp437, {"\f", "\f\r\n"}, "\f\f", "\r\n"},
        {"form feed inside a line", TextEncoding::Cp437, {"a\fb\r\n"}, "a\fb\r\n", ""},
    };
    // Each case writes its pieces to one fresh stream; sent is what has gone out and held is what
    // stays in heldLineEnd. Code page 437 and Latin-1 text is converted to UTF-8, and control
    // bytes pass untouched. UTF-8 passes as it is, with each byte that forms no character replaced
    // by one U+FFFD. A line end straight after a form feed is held back, across split writes too,
    // until more text releases it; a form feed inside a line holds nothing.
    for (const auto& c : cases) {
        TextJobStream stream;
        stream.encoding = c.encoding;
        std::string out;
        for (const std::string& piece : c.writes) AppendTextJobBytes(stream, piece, out);
        EXPECT_EQ(out, c.sent) << c.name;
        EXPECT_EQ(stream.heldLineEnd, c.held) << c.name;
    }
}

// Points libcups (which caches the server name) at `server`.
void UseServer(const CupsTestServer& server) {
    // The overwrite flag replaces any server an earlier test set.
    setenv("CUPS_SERVER", server.Socket().c_str(), 1);
    // Passing nullptr makes libcups drop its cached server name, so the next request reads
    // CUPS_SERVER again.
    cupsSetServer(nullptr);
}

class CupsPrinterTest : public ::testing::Test {
  protected:
    // One cupsd serves every test of the fixture; if it fails to start, no queue is added and each
    // test skips in SetUp. The dry queue's filter writes a CUPS STATE: line adding
    // media-empty-error. The plain, refusing and broken queues take text/plain through a backend,
    // and the last two fail with an error line and with exit status 1.
    static void SetUpTestSuite() {
        server_ = new CupsTestServer();
        if (server_->Running()) {
            UseServer(*server_);
            server_->AddQueue("office");
            server_->AddQueue("dry", "echo 'STATE: +media-empty-error' >&2");
            server_->AddBackendQueue("plain", "text/plain");
            server_->AddBackendQueue("refusing", "text/plain",
                                     "echo 'ERROR: Unable to add document to print job.' >&2");
            server_->AddBackendQueue("broken", "text/plain", "exit 1");
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        // Clearing the pointer leaves no dangling pointer once the suite has ended.
        server_ = nullptr;
    }
    void SetUp() override {
        // Skipping here covers every test, since the suite cannot add queues without a running
        // server.
        if (!server_->Running()) GTEST_SKIP() << "cupsd cannot start here: " << server_->Error();
        // The test's libcups is pointed at the shared server again, because CupsPrinterServerGone
        // sets CUPS_SERVER to a server of its own.
        UseServer(*server_);
    }

    // A new port answers each question, so no status cached by an earlier port can answer it.
    static uint8_t FreshStatus(const std::string& queue) {
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter(queue));
        return port->Status();
    }

    static void Print(PrinterPort& port, const std::string& bytes) {
        // ASSERT_TRUE inside this helper returns only from the helper; the calling test records
        // the failure and goes on.
        ASSERT_TRUE(port.Write(bytes.data(), bytes.size())) << port.FailureReason();
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite.
    static CupsTestServer* server_;
};

CupsTestServer* CupsPrinterTest::server_ = nullptr;

TEST_F(CupsPrinterTest, EachDocumentIsOneJobWithExactlyItsBytes) {
    // Jobs from earlier tests stay on the shared queue, so only jobs past this count are checked.
    std::vector<std::string> before = server_->JobBytes("office");
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    // Larger than one write chunk, with bytes a text filter would mangle.
    std::string first;
    for (int i = 0; i < 3000; ++i) first += "line " + std::to_string(i) + "\r\n";
    // The trailing bytes include a NUL, so the length is given to keep all five.
    first += std::string("\f\x1b\x18\0\xff", 5);
    port->BeginDocument("first.txt");
    // The document goes in 70-byte slices, so it spans many writes.
    for (std::size_t at = 0; at < first.size(); at += 70) Print(*port, first.substr(at, 70));
    port->EndDocument();
    port->BeginDocument("second.txt");
    Print(*port, "copy\r\n");
    // A status question between writes must not split the document into two jobs.
    EXPECT_EQ(port->Status(), kPrinterReadyStatus);  // a query in the middle loses nothing
    Print(*port, "copy\r\n\f");
    port->EndDocument();
    ASSERT_TRUE(port->Flush()) << port->FailureReason();

    // Job bytes are read only after the server has finished the queue's jobs.
    ASSERT_TRUE(server_->WaitForJobsDone("office")) << server_->ErrorLog();
    std::vector<std::string> jobs = server_->JobBytes("office");
    ASSERT_EQ(jobs.size(), before.size() + 2);
    EXPECT_EQ(jobs[before.size()], first);
    // The second document's two writes arrive joined as one job.
    EXPECT_EQ(jobs[before.size() + 1], "copy\r\ncopy\r\n\f");
}

TEST_F(CupsPrinterTest, BytesOutsideADocumentGoAsAJobOfTheirOwn) {
    std::size_t before = server_->JobBytes("office").size();
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    // These bytes are written before any BeginDocument.
    Print(*port, "\x18\f");
    port->BeginDocument("next.txt");
    Print(*port, "text\r\n");
    port->EndDocument();
    ASSERT_TRUE(server_->WaitForJobsDone("office"));
    std::vector<std::string> jobs = server_->JobBytes("office");
    ASSERT_EQ(jobs.size(), before + 2);
    // They go out as a job of their own, ahead of the document's job.
    EXPECT_EQ(jobs[before], "\x18\f");
    EXPECT_EQ(jobs[before + 1], "text\r\n");
}

TEST_F(CupsPrinterTest, AnEmptyDocumentMakesNoJob) {
    std::size_t before = server_->JobBytes("office").size();
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    port->BeginDocument("empty.txt");
    port->EndDocument();
    EXPECT_TRUE(port->Flush());
    ASSERT_TRUE(server_->WaitForJobsDone("office"));
    // BeginDocument and EndDocument with nothing between add no job to the queue.
    EXPECT_EQ(server_->JobBytes("office").size(), before);
}

TEST_F(CupsPrinterTest, StatusFollowsTheQueueLive) {
    EXPECT_EQ(FreshStatus("office"), 144);
    // A disabled queue reads 128, then a rejecting one does too; enabling before rejecting makes
    // the second reading come from rejection alone.
    ASSERT_TRUE(server_->Tool({"cupsdisable", "office"}));
    EXPECT_EQ(FreshStatus("office"), 128);
    ASSERT_TRUE(server_->Tool({"cupsenable", "office"}));
    ASSERT_TRUE(server_->Tool({"cupsreject", "office"}));
    EXPECT_EQ(FreshStatus("office"), 128);
    ASSERT_TRUE(server_->Tool({"cupsaccept", "office"}));
    EXPECT_EQ(FreshStatus("office"), 144);
}

TEST_F(CupsPrinterTest, TheStatusCacheServesWritesAndExpires) {
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    ASSERT_EQ(port->Status(), 144);
    // From here only Get-Printer-Attributes requests are counted.
    int before = server_->RequestCount("Get-Printer-Attributes");
    auto start = std::chrono::steady_clock::now();
    port->BeginDocument("busy.txt");
    // The sensor asks before every line: writes between the questions change nothing.
    for (int i = 0; i < 2000; ++i) {
        Print(*port, "a line of text\r\n");
        // Each write is followed by a status question, as the sensor asks before every line.
        EXPECT_EQ(port->Status(), 144);
    }
    port->EndDocument();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(server_->WaitForJobsDone("office"));
    int asked = server_->RequestCount("Get-Printer-Attributes") - before;
    // The constant: the question before the loop (the server may log it late, after `before`
    // was read), and the queue's details for the job.
    EXPECT_LE(asked, 4 + static_cast<int>(seconds * 4)) << seconds << " s";

    // An answer that never expired would keep reading ready.
    ASSERT_TRUE(server_->Tool({"cupsdisable", "office"}));
    // The poll gives the cached ready answer time to expire before the disabled state shows.
    EXPECT_TRUE(cups_test::WaitUntil([&] { return port->Status() == 128; }, 3000));
    ASSERT_TRUE(server_->Tool({"cupsenable", "office"}));
    EXPECT_TRUE(cups_test::WaitUntil([&] { return port->Status() == 144; }, 3000));
}

TEST_F(CupsPrinterTest, AFilterReportingMediaEmptyReadsOutOfPaper) {
    // The dry queue reads ready until a job has run its filter. The filter's STATE: line then
    // leaves media-empty-error on the queue, which reads 176.
    EXPECT_EQ(FreshStatus("dry"), 144);
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("dry"));
    port->BeginDocument("page.txt");
    Print(*port, "page\r\n");
    port->EndDocument();
    ASSERT_TRUE(server_->WaitForJobsDone("dry"));
    EXPECT_EQ(FreshStatus("dry"), 176);
}

TEST_F(CupsPrinterTest, DefaultDestinationAndMissingQueue) {
    // lpadmin -d makes office the server's default, so an empty destination resolves to it and the
    // device name shows the resolved queue.
    ASSERT_TRUE(server_->Tool({"lpadmin", "-d", "office"}));
    std::unique_ptr<PrinterPort> byDefault(OpenCupsPrinter(""));
    EXPECT_EQ(byDefault->Status(), 144);
    EXPECT_STREQ(byDefault->DeviceName(), "cups:office");

    std::unique_ptr<PrinterPort> missing(OpenCupsPrinter("nosuchqueue"));
    EXPECT_EQ(missing->Status(), 8);
    missing->BeginDocument("lost.txt");
    // For a missing queue the write is only gathered. The failure comes at Flush, and every later
    // write then fails at once, with runtime error code 160 and a reason.
    EXPECT_TRUE(missing->Write("x\r\n", 3));  // gathered; the failure shows when it is sent
    missing->EndDocument();
    EXPECT_FALSE(missing->Flush());
    EXPECT_FALSE(missing->Write("y\r\n", 3));
    EXPECT_EQ(missing->RuntimeErrorCode(), 160);
    EXPECT_STRNE(missing->FailureReason(), "");
    EXPECT_STREQ(missing->DeviceName(), "cups:nosuchqueue");
}

TEST_F(CupsPrinterTest, ATextQueueGetsUtf8TextAndARawQueueTheBytes) {
    // A document as the print loop sends it: code page 437 text, an abort's control bytes,
    // the aborted note and the closing form feed.
    const std::string text = "Caf\x82 \xCD\xCD\r\n";
    // These bytes go through WriteControl; the text queue drops them and the raw paths keep them.
    const std::string control = "\x1b\x18";
    const std::string rest = "\r\n  ** aborted **\r\n\f\r\n";
    const std::string raw = text + control + rest;
    const struct {
        const char* destination;
        const char* queue;
        std::string bytes;
    } cases[] = {
        {"plain", "plain", "Caf\xC3\xA9 \xE2\x95\x90\xE2\x95\x90\r\n\r\n  ** aborted **\r\n\f"},
        {"plain?format=raw", "plain", raw},
        {"office", "office", raw},
    };
    // The plain queue with automatic format gets the text converted to UTF-8, with no control
    // bytes and no line end after the last form feed. format=raw on the same queue and the office
    // queue both get the bytes exactly as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        std::size_t before = server_->JobBytes(c.queue).size();
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter(c.destination));
        // The layout is code page 437 with 63 lines of 80 characters.
        port->SetDocumentLayout({TextEncoding::Cp437, 63, 80});
        port->BeginDocument("text.txt");
        Print(*port, text);
        ASSERT_TRUE(port->WriteControl(control.data(), control.size()));
        Print(*port, rest);
        port->EndDocument();
        ASSERT_TRUE(port->Flush()) << port->FailureReason();
        ASSERT_TRUE(server_->WaitForJobsDone(c.queue)) << server_->ErrorLog();
        std::vector<std::string> jobs = server_->JobBytes(c.queue);
        ASSERT_EQ(jobs.size(), before + 1);
        EXPECT_EQ(jobs.back(), c.bytes);
    }
    // The raw case went second to the plain queue, so the newest job there is
    // application/octet-stream and the one before it, the converted case, is text/plain.
    EXPECT_EQ(server_->JobTypes("plain").back(), "application/octet-stream");
    EXPECT_EQ(server_->JobTypes("plain").rbegin()[1], "text/plain");
}

TEST_F(CupsPrinterTest, AUtf8DocumentGoesAsItIs) {
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("plain"));
    port->SetDocumentLayout({TextEncoding::Utf8, 63, 80});
    port->BeginDocument("utf8.txt");
    // Under the UTF-8 layout these bytes reach the queue unchanged, except for the held line end
    // after the form feed, which never goes out.
    Print(*port, "na\xC3\xAFve \xE2\x80\x94 \xF0\x9F\x98\x80\r\n\f\r\n");
    port->EndDocument();
    ASSERT_TRUE(server_->WaitForJobsDone("plain"));
    EXPECT_EQ(server_->JobBytes("plain").back(),
              "na\xC3\xAFve \xE2\x80\x94 \xF0\x9F\x98\x80\r\n\f");
}

TEST_F(CupsPrinterTest, RefusedJobsAreReportedWithDocumentQueueAndReason) {
    const struct {
        const char* queue;
        const char* expected;  // in the one report line; nullptr: no report
    } cases[] = {
        {"plain", nullptr},
        {"refusing", "Unable to add document to print job."},
        {"broken", "(job "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        std::unique_ptr<PrinterPort> port(OpenCupsPrinter(c.queue));
        port->BeginDocument("REPORT.TXT");
        Print(*port, "page\r\n\f\r\n");
        port->EndDocument();
        // Right after the document ends, its one job is waiting for the server's answer.
        EXPECT_EQ(port->UnconfirmedJobs(), 1);
        std::vector<std::string> refused;
        // Fills refused with one line for each job that failed; afterwards no job is left
        // unconfirmed.
        port->AwaitJobs(10000, refused);
        EXPECT_EQ(port->UnconfirmedJobs(), 0);
        if (c.expected == nullptr) {
            EXPECT_TRUE(refused.empty()) << refused.front();
            continue;
        }
        ASSERT_EQ(refused.size(), 1u);
        // A report line starts with the document name, names the device and carries the server's
        // reason; the backend that exits with status 1 yields a line containing "(job ".
        EXPECT_TRUE(refused[0].starts_with("REPORT.TXT: ")) << refused[0];
        EXPECT_NE(refused[0].find(std::string("cups:") + c.queue), std::string::npos) << refused[0];
        EXPECT_NE(refused[0].find(c.expected), std::string::npos) << refused[0];
        // Whatever is left on the failing queue is cancelled before the next case.
        server_->Tool({"cancel", "-a", c.queue});
    }
}

TEST(CupsPrinterServerGone, WritesFailAndStatusReadsIoError) {
    // This test stops its server, so it starts one of its own and the fixture's shared server
    // stays up.
    CupsTestServer server;
    if (!server.Running()) GTEST_SKIP() << "cupsd cannot start here: " << server.Error();
    UseServer(server);
    ASSERT_TRUE(server.AddQueue("office"));
    std::unique_ptr<PrinterPort> port(OpenCupsPrinter("office"));
    EXPECT_EQ(port->Status(), 144);
    port->BeginDocument("cut.txt");
    ASSERT_TRUE(port->Write("before\r\n", 8));
    // The first bytes reach the server before it stops.
    ASSERT_TRUE(port->Flush());
    server.Stop();

    // A new port on the stopped server reads 8.
    EXPECT_EQ(std::unique_ptr<PrinterPort>(OpenCupsPrinter("office"))->Status(), 8);
    std::string line(1000, 'x');
    bool failed = false;
    // The first bytes after the stop may still fit the socket's buffer.
    for (int i = 0; i < 2000 && !failed; ++i) {
        // Writes go on, 1000 bytes at a time up to 2000 times, until a write or a flush fails.
        failed = !port->Write(line.data(), line.size()) || !port->Flush();
    }
    EXPECT_TRUE(failed);
    EXPECT_STRNE(port->FailureReason(), "");
    // Once writes fail, the old port reads 8 as well.
    EXPECT_EQ(port->Status(), 8);
    port->EndDocument();  // gives up quietly
    // Flush keeps failing after the document ends.
    EXPECT_FALSE(port->Flush());
}

}  // namespace

// qspool printing to a CUPS queue on a private cupsd: the bytes a port would get, one job per
// document; the sensor's window for a stopped queue or an empty paper tray; a server that goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/cups_test_server.h"
#include "support/pdf_text.h"

namespace {

// Sensor as given, duplicates and saved screen off, page length 5 (so Manual documents get form
// feeds), 2000 CPS, no page numbers, headers or stamp, edge watch off, margin 0, width 80.
std::string Config(bool sensor) {
    // The record sets these four fields and leaves the others as they are. The sensor is switched
    // per test through Options, which rewrites the file before each run.
    return ConfigRecordBytes(
        {.sensor = sensor ? 1 : 0, .saveScreen = 0, .pageLength = 5, .printerCps = 2000});
}

std::string Lines(const char* word, int count) {
    std::string text;
    // Lines are numbered in three digits: for i = 12, 1000 + 12 = "1012", and dropping the first
    // character gives "012". So Lines("alpha ", 12) ends with "alpha 012\n".
    for (int i = 1; i <= count; ++i) text += word + std::to_string(1000 + i).substr(1) + "\n";
    return text;
}

class CupsRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skip when no cupsd can start. The documents are only written when the server is up.
        if (!server.Running()) GTEST_SKIP() << "cupsd cannot start here: " << server.Error();
        ASSERT_TRUE(server.AddQueue("office")) << server.ErrorLog();
        cwd.Write("A.TXT", Lines("alpha ", 12));       // Manual: the spooler's page breaks
        cwd.Write("B.TXT", "bravo one\fbravo two\n");  // Auto: its own form feed
        cwd.Write("C.TXT", Lines("line ", 400));       // long enough to act mid-run
    }

    RunOptions Options(const std::vector<std::string>& args, const std::string& printer,
                       bool sensor) {
        // The config file is rewritten on each call, so the sensor setting applies to the run
        // these options are made for.
        cwd.Write("QSCONFIG.CFG", Config(sensor));
        RunOptions options;
        options.args = args;
        options.cwd = cwd.path();
        options.env["QSPOOL_LPT1"] = printer;
        options.env["CUPS_SERVER"] = server.Socket();
        options.env["QSPOOL"] = elsewhere.path();
        return options;
    }

    // What the same run sends to a file port.
    std::string PortBytes(const std::vector<std::string>& args, bool sensor) {
        // Each call gets a fresh numbered file, so two reference runs in one test never read each
        // other's bytes.
        std::string file = cwd.File("port-" + std::to_string(++portRuns) + ".out");
        TerminalSession session(QSPOOL_BIN, Options(args, file, sensor));
        EXPECT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0);
        // cwd.File gives a full path, and Read takes a name inside cwd. Cutting the directory and
        // its slash turns "/tmp/x/port-1.out" into "port-1.out".
        return cwd.Read(file.substr(cwd.path().size() + 1));
    }

    std::vector<std::string> JobsAfterRun(const std::string& queue) {
        // This waits until every job on the queue has finished, then returns each job's bytes in
        // job order. A timeout is recorded as a failure, but the bytes are still returned.
        EXPECT_TRUE(server.WaitForJobsDone(queue)) << server.ErrorLog();
        return server.JobBytes(queue);
    }

    CupsTestServer server;
    TempDir cwd;
    TempDir elsewhere;
    int portRuns = 0;
};

TEST_F(CupsRunTest, EachDocumentIsOneJobAndAllJobsHoldWhatAPortGets) {
    // Two copies of two documents. A.TXT gets form feeds from the spooler's page length of 5, and
    // B.TXT carries its own.
    const std::vector<std::string> args = {"/CO:2", "A.TXT", "B.TXT"};
    std::string port = PortBytes(args, true);
    ASSERT_NE(port.find("alpha 012"), std::string::npos) << port;
    ASSERT_NE(port.find('\f'), std::string::npos);

    TerminalSession session(QSPOOL_BIN, Options(args, "cups:office", true));
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 2u) << "one job per document, all its copies in it";
    // The two jobs joined must give exactly the port bytes. A.TXT with no "bravo" and B.TXT with
    // no "alpha" shows the split falls at the document boundary, with both copies of each inside
    // its own job.
    EXPECT_EQ(jobs[0] + jobs[1], port);
    EXPECT_EQ(jobs[0].find("bravo"), std::string::npos);
    EXPECT_EQ(jobs[1].find("alpha"), std::string::npos);
    // The device file holds the last job only: each job overwrites it.
    EXPECT_EQ(cups_test::ReadWholeFile(server.DeviceFile("office")), jobs[1]);
}

TEST_F(CupsRunTest, StoppedQueueOpensTheErrorWindowAndEscResumesWhenEnabled) {
    std::string port = PortBytes({"A.TXT"}, true);
    // The queue is disabled before the run, so qspool meets a stopped printer straight away.
    ASSERT_TRUE(server.Tool({"cupsdisable", "office"}));

    TerminalSession session(QSPOOL_BIN, Options({"A.TXT"}, "cups:office", true));
    ASSERT_TRUE(session.WaitForText("Printer ERROR")) << DescribeScreen(session);
    // The queue is enabled before Esc is pressed. Esc then resumes printing on a queue that can
    // print, and the single job equals the port bytes.
    ASSERT_TRUE(server.Tool({"cupsenable", "office"}));
    session.SendKey(Key::Esc);
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], port);
}

TEST_F(CupsRunTest, PaperOutReportedByTheQueueOpensTheErrorWindow) {
    std::string port = PortBytes({"A.TXT"}, true);
    // Driverless printers report an empty tray as a warning while they wait for paper.
    for (const char* reason : {"media-empty-error", "media-empty-warning"}) {
        SCOPED_TRACE(reason);
        // "media-empty-error" has 'e' at index 12 and the warning has 'w', so the cases get queues
        // "dry1" and "dry2".
        std::string queue = std::string("dry") + (reason[12] == 'e' ? "1" : "2");
        // The queue's filter writes a STATE line adding the reason to stderr. This is how cupsd
        // learns the printer's state from a filter.
        ASSERT_TRUE(server.AddQueue(queue, std::string("echo 'STATE: +") + reason + "' >&2"));
        // A first job lets the filter report the empty tray.
        ASSERT_TRUE(server.Tool({"lp", "-d", queue, "-o", "raw", cwd.File("B.TXT")}));
        // qspool only starts after this first job is done, so the queue already reports the reason
        // when qspool first asks.
        ASSERT_TRUE(server.WaitForJobsDone(queue));

        TerminalSession session(QSPOOL_BIN, Options({"A.TXT"}, "cups:" + queue, true));
        ASSERT_TRUE(session.WaitForText("Printer ERROR")) << DescribeScreen(session);
        session.SendText("s");  // sensor off: the held line and the rest go out
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0);

        std::vector<std::string> jobs = JobsAfterRun(queue);
        // Two jobs: the lp job that set the reason, then qspool's. Only the second must match the
        // port bytes.
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(jobs[1], port);
    }
}

TEST_F(CupsRunTest, QuitFinishesTheJobWithTheQuitBytes) {
    // The port run needs no sensor. It gives the reference that the cut job's head must match byte
    // for byte.
    std::string port = PortBytes({"C.TXT"}, false);

    TerminalSession session(QSPOOL_BIN, Options({"C.TXT"}, "cups:office", false));
    session.SendText("-");  // slow lines, so that the quit lands mid-document
    ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
    session.SendText("q");
    ASSERT_TRUE(session.WaitForText("quit ? (Y/N)")) << DescribeScreen(session);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 1u);
    const std::string quitBytes = "\x18\f\f\r\n";
    ASSERT_GT(jobs[0].size(), quitBytes.size());
    std::string printed = jobs[0].substr(0, jobs[0].size() - quitBytes.size());
    EXPECT_EQ(jobs[0].substr(printed.size()), quitBytes);
    EXPECT_NE(printed.find("line 003\r\n"), std::string::npos);
    // What was printed must be a prefix of the complete run's bytes, so nothing was changed or
    // skipped before the quit.
    EXPECT_EQ(port.substr(0, printed.size()), printed);
}

TEST_F(CupsRunTest, ServerGoneMidRunIsARuntimeErrorWithTheTerminalRestored) {
    for (bool sensor : {false, true}) {
        SCOPED_TRACE(sensor ? "sensor on" : "sensor off");
        // A server per iteration, so stopping it leaves the fixture's server, and the other
        // iteration, untouched.
        CupsTestServer own;
        ASSERT_TRUE(own.Running()) << own.Error();
        ASSERT_TRUE(own.AddQueue("office"));
        RunOptions options = Options({"C.TXT"}, "cups:office", sensor);
        options.env["CUPS_SERVER"] = own.Socket();
        TerminalSession session(QSPOOL_BIN, options);
        session.SendText("-");
        ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
        own.Stop();
        if (sensor) {
            // The sensor may be first to find the server gone: the window opens with an I/O
            // error, and sending the line anyway fails.
            ASSERT_TRUE(session.WaitFor([&] {
                return session.ScreenText().find("Printer ERROR") != std::string::npos ||
                       !session.AltScreenActive();
            }));
            // If the window is still open, "s" switches the sensor off so the held line is sent.
            // That send fails against the stopped server and leads to the runtime error.
            if (session.AltScreenActive()) session.SendText("s");
        }
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        // Both paths must end the same way: status 160, the alternate screen left, the cursor
        // shown, and a message naming the printer.
        EXPECT_EQ(session.ExitCode(), 160);
        EXPECT_FALSE(session.AltScreenActive());
        EXPECT_TRUE(session.CursorVisible());
        EXPECT_NE(session.RawOutput().find("Runtime error 160: "), std::string::npos);
        EXPECT_NE(session.RawOutput().find(" (cups:office)"), std::string::npos);
    }
}

TEST_F(CupsRunTest, SensorTestAsksTheQueue) {
    const struct {
        const char* tool;
        const char* verdict;
    } cases[] = {
        {"cupsdisable", "The sensor shows your printer to be off-line."},
        {"cupsenable", "The sensor shows your printer to be on-line."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_TRUE(server.Tool({c.tool, "office"}));
        RunOptions options = Options({"/ST"}, "cups:office", true);
        // /ST runs the sensor test. The space answers its prompt. The verdict must follow the
        // queue's state, while the exit status is 1 either way.
        options.input = " ";
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
        EXPECT_NE(result.output.find(c.verdict), std::string::npos) << result.output;
        EXPECT_EQ(result.exitCode, 1);
    }
}

// Queues that print text as a PDF printer would: CUPS's text filter lays out each page.
class CupsTextRunTest : public CupsRunTest {
  protected:
    void SetUp() override {
        CupsRunTest::SetUp();
        // A skip in the base SetUp must stop here. Otherwise GTEST_SKIP below would be reached a
        // second time, or the checks would run without a server.
        if (IsSkipped()) return;
        // The text path needs CUPS's texttopdf filter, and the comparison needs the glyph map.
        // Without either, the test is skipped rather than failed.
        if (access("/usr/lib/cups/filter/texttopdf", X_OK) != 0 || !glyphs.Loaded()) {
            GTEST_SKIP() << "cups-filters, poppler-utils or a monospace font is missing";
        }
    }

    RunOptions TextOptions(const std::vector<std::string>& args, const std::string& printer,
                           const TestConfig& config) {
        cwd.Write("QSCONFIG.CFG", ConfigRecordBytes(config));
        RunOptions options = Options(args, printer, config.sensor != 0);
        // Options rewrites QSCONFIG.CFG with only the sensor setting. Writing the full record
        // again afterwards restores page numbers, margins and the other fields for the run.
        cwd.Write("QSCONFIG.CFG", ConfigRecordBytes(config));
        return options;
    }

    // The pages a printer gets from the same run on a file port: the printed lines of each
    // page (those that show anything), as pdftotext shows them from the filter's PDF.
    std::vector<std::vector<std::string>> PortPages(const std::vector<std::string>& args,
                                                    const TestConfig& config) {
        std::string name = "pages-" + std::to_string(++portRuns) + ".out";
        TerminalSession session(QSPOOL_BIN, TextOptions(args, cwd.File(name), config));
        EXPECT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        std::string bytes = cwd.Read(name);
        // Pages are built from the port bytes: lines are split at CR LF, and each form feed inside
        // a line starts a new page. For example "a\r\n\fb\r\n" gives page 1 ["a"] and page 2
        // ["b"].
        std::vector<std::vector<std::string>> pages(1);
        std::size_t start = 0;
        // When no CR LF is left, end becomes the size and start moves past it, which ends the loop
        // after the last line.
        for (std::size_t end; start < bytes.size(); start = end + 2) {
            end = bytes.find("\r\n", start);
            if (end == std::string::npos) end = bytes.size();
            std::string line = bytes.substr(start, end - start);
            for (std::size_t ff; (ff = line.find('\f')) != std::string::npos;) {
                // Each line is passed through the glyph map so it matches pdftotext's view. Lines
                // that show nothing are dropped on both sides of the comparison.
                std::string before = glyphs.GlyphText(line.substr(0, ff));
                if (!before.empty()) pages.back().push_back(before);
                pages.emplace_back();
                line.erase(0, ff + 1);
            }
            std::string shown = glyphs.GlyphText(line);
            if (!shown.empty()) pages.back().push_back(shown);
        }
        while (!pages.empty() && pages.back().empty()) pages.pop_back();
        return pages;
    }

    std::string PdfOfLastJob(const std::string& queue) {
        EXPECT_TRUE(server.WaitForJobsDone(queue)) << server.ErrorLog();
        // This takes the last file in the server's job directory for the queue, or an empty string
        // if it has none.
        std::vector<std::string> files = server.JobFiles("/jobs/", queue);
        return files.empty() ? "" : files.back();
    }

    pdf_text::GlyphMap glyphs;
};

// A report of three pages of 80-character lines, with words that show where a line was cut.
std::string Report(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        // Each line is numbered like Lines, padded with " data" to at least 76 characters, and cut
        // to 76. The four-character " end" then makes 80 characters, and a line cut short loses
        // that end.
        std::string line = "row " + std::to_string(1000 + i).substr(1) + " of the quarterly report";
        while (line.size() < 76) line += " data";
        line.resize(76);
        text += line + " end\n";
    }
    return text;
}

TEST_F(CupsTextRunTest, ThreeQspoolPagesAreThreeSheetsWithTheirLines) {
    // The two queues differ only in media size, which the PDF's page size must show.
    ASSERT_TRUE(server.AddBackendQueue("a4", "application/pdf", "", "A4"));
    ASSERT_TRUE(server.AddBackendQueue("letter", "application/pdf", "", "Letter"));
    cwd.Write("R.TXT", Report(150));
    const struct {
        const char* name;
        const char* queue;
        const char* size;
        TestConfig config;
    } cases[] = {
        {"A4", "a4", "595 x 842", {.sensor = 0, .saveScreen = 0}},
        {"Letter, page numbers and stamp",
         "letter",
         "612 x 792",
         {.sensor = 0, .saveScreen = 0, .pageNumbers = 1, .dateTime = 1}},
        {"A4, left margin and watch edge",
         "a4",
         "595 x 842",
         {.sensor = 0, .saveScreen = 0, .pageNumbers = 1, .watchEdge = 1, .leftMargin = 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference comes from a port run with the same config. It has to come out as the
        // three pages the PDF must also have.
        std::vector<std::vector<std::string>> expected = PortPages({"R.TXT"}, c.config);
        ASSERT_EQ(expected.size(), 3u);

        TerminalSession session(
            QSPOOL_BIN,
            TextOptions({"R.TXT"}, std::string("cups:") + c.queue + "?format=text", c.config));
        ASSERT_TRUE(session.WaitForExit(30000)) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
        std::string pdf = PdfOfLastJob(c.queue);
        EXPECT_EQ(server.JobTypes(c.queue).back(), "application/pdf");
        EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "3");
        EXPECT_TRUE(pdf_text::Info(pdf, "Page size").starts_with(c.size))
            << pdf_text::Info(pdf, "Page size");
        std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(pdf);
        ASSERT_EQ(sheets.size(), 3u);
        for (std::size_t page = 0; page < 3; ++page) {
            ASSERT_EQ(sheets[page].size(), expected[page].size()) << "sheet " << page + 1;
            for (std::size_t line = 0; line < expected[page].size(); ++line) {
                // The time of printing differs between the two runs by a second or so.
                if (expected[page][line].find(glyphs.GlyphText("Printed:")) != std::string::npos) {
                    continue;
                }
                EXPECT_EQ(sheets[page][line], expected[page][line])
                    << "sheet " << page + 1 << " line " << line + 1;
            }
        }
    }
}

TEST_F(CupsTextRunTest, Utf8AndCodePage437DocumentsPrintTheirCharacters) {
    ASSERT_TRUE(server.AddBackendQueue("pdf", "application/pdf"));
    // Two documents, each with one line. Both PDFs must show the same glyph text as the first
    // document's line.
    cwd.Write("U.TXT", "Caf\xC3\xA9 na\xC3\xAFve \xE2\x95\x90\xE2\x95\x90 r\xC3\xA9sum\xC3\xA9\n");
    // This overwrites the C.TXT that SetUp wrote, which this test does not use.
    cwd.Write("C.TXT", "Caf\x82 na\x8Bve \xCD\xCD r\x82sum\x82\n");
    TestConfig config{.sensor = 0, .saveScreen = 0};
    TerminalSession session(QSPOOL_BIN,
                            TextOptions({"U.TXT", "C.TXT"}, "cups:pdf?format=text", config));
    ASSERT_TRUE(session.WaitForExit(30000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
    ASSERT_TRUE(server.WaitForJobsDone("pdf"));
    std::vector<std::string> files = server.JobFiles("/jobs/", "pdf");
    // One job and one PDF per document, in order. Each must be a single sheet whose first line
    // matches.
    ASSERT_EQ(files.size(), 2u);
    const std::string expected =
        glyphs.GlyphText("Caf\xC3\xA9 na\xC3\xAFve \xE2\x95\x90\xE2\x95\x90 r\xC3\xA9sum\xC3\xA9");
    for (const std::string& pdf : files) {
        std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(pdf);
        ASSERT_EQ(sheets.size(), 1u) << pdf;
        ASSERT_FALSE(sheets[0].empty());
        EXPECT_EQ(sheets[0][0], expected) << pdf;
    }
}

// A queue that is not raw gets qspool's own pages as PDF: sheet for sheet what it printed.
TEST_F(CupsTextRunTest, AQueueThatIsNotRawGetsDrawnPagesAsPdf) {
    ASSERT_TRUE(server.AddBackendQueue("drawn", "application/pdf", "", "Letter"));
    cwd.Write("R.TXT", Report(150));
    TestConfig config{.sensor = 0, .saveScreen = 0, .pageNumbers = 1};
    // No "?format=text": the queue takes qspool's drawn pages as PDF, with page numbers on.
    TerminalSession session(QSPOOL_BIN, TextOptions({"R.TXT"}, "cups:drawn", config));
    ASSERT_TRUE(session.WaitForExit(30000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
    EXPECT_NE(session.RawOutput().find("3 pages to cups:drawn"), std::string::npos)
        << session.RawOutput();
    std::string pdf = PdfOfLastJob("drawn");
    EXPECT_EQ(server.JobTypes("drawn").back(), "application/pdf");
    EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "3");
    EXPECT_TRUE(pdf_text::Info(pdf, "Page size").starts_with("612 x 792"))
        << pdf_text::Info(pdf, "Page size");
    std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(pdf);
    ASSERT_EQ(sheets.size(), 3u);
    // Report(1) is one 80-character line plus its newline. Without the newline it must be the
    // first line of sheet 1.
    EXPECT_EQ(sheets[0].front(), Report(1).substr(0, Report(1).size() - 1));
    // The last line of sheet 3 must carry the page number "3 of ...".
    EXPECT_NE(sheets[2].back().find("3 of"), std::string::npos) << sheets[2].back();
}

// A document that ends with its own form feed gets no blank sheet after it, in either copy.
TEST_F(CupsTextRunTest, ADocumentEndingInAFormFeedGetsNoBlankSheet) {
    ASSERT_TRUE(server.AddBackendQueue("sheets", "application/pdf", "", "Letter"));
    // Each copy has two pages, and the final form feed must not add a third. Two copies therefore
    // make exactly 4 sheets, alternating "first page" and "second page".
    cwd.Write("FF.TXT", "first page\n\fsecond page\n\f");
    TestConfig config{.sensor = 0, .saveScreen = 0};
    TerminalSession session(QSPOOL_BIN, TextOptions({"/CO:2", "FF.TXT"}, "cups:sheets", config));
    ASSERT_TRUE(session.WaitForExit(30000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
    std::string pdf = PdfOfLastJob("sheets");
    EXPECT_EQ(pdf_text::Info(pdf, "Pages"), "4");
    std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(pdf);
    ASSERT_EQ(sheets.size(), 4u);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        ASSERT_FALSE(sheets[i].empty()) << "sheet " << i + 1;
        EXPECT_EQ(sheets[i].front(), i % 2 == 0 ? "first page" : "second page");
    }
}

// The text path loses nothing past the width either: the characters per inch fit the widest
// line.
TEST_F(CupsTextRunTest, TheTextPathKeepsA200ColumnLineWhole) {
    ASSERT_TRUE(server.AddBackendQueue("text", "application/pdf"));
    std::string wide;
    // Each piece is "w" plus three digits plus six dashes: 10 characters. Twenty of them make 200,
    // and the numbers show where a cut line would end.
    for (int i = 0; i < 20; ++i) wide += "w" + std::to_string(100 + i) + "------";
    ASSERT_EQ(wide.size(), 200u);
    cwd.Write("W.TXT", "before\n" + wide + "\nafter\n");
    TestConfig config{.sensor = 0, .saveScreen = 0};
    TerminalSession session(QSPOOL_BIN, TextOptions({"W.TXT"}, "cups:text?format=text", config));
    ASSERT_TRUE(session.WaitForExit(30000)) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
    std::string pdf = PdfOfLastJob("text");
    std::vector<std::vector<std::string>> sheets = pdf_text::PageLines(pdf);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].size(), 3u);
    EXPECT_EQ(sheets[0][1], glyphs.GlyphText(wide));
}

TEST_F(CupsRunTest, AbortAndQuitOnATextQueueSendNoControlBytes) {
    // A queue taking text/plain gets the job as text, so the bytes stored on the server are
    // compared as sent.
    ASSERT_TRUE(server.AddBackendQueue("plain", "text/plain"));
    const struct {
        const char* key;
        const char* question;
        const char* tail;  // how the job ends
    } cases[] = {
        {"a", "abort this document ? (Y/N)", "\r\n\f"},
        {"q", "quit ? (Y/N)", "\f\f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TerminalSession session(QSPOOL_BIN, Options({"C.TXT"}, "cups:plain", false));
        session.SendText("-");  // slow lines, so that the key lands mid-document
        ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
        session.SendText(c.key);
        ASSERT_TRUE(session.WaitForText(c.question)) << DescribeScreen(session);
        session.SendText("y");
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0);
        // The last job on the queue is this iteration's, since the queue is shared across cases.
        std::string job = JobsAfterRun("plain").back();
        EXPECT_NE(job.find("line 003\r\n"), std::string::npos) << job;
        EXPECT_EQ(job.find_first_of("\x1b\x18"), std::string::npos) << job;
        EXPECT_TRUE(job.ends_with(c.tail)) << ::testing::PrintToString(job);
    }
}

TEST_F(CupsRunTest, ARefusedJobIsReportedAfterTheScreenIsBackWithExitStatus160) {
    // Two backends that fail in different ways: one reports an error line, the other just exits
    // with status 1.
    ASSERT_TRUE(server.AddBackendQueue("refusing", "text/plain",
                                       "echo 'ERROR: Unable to add document to print job.' >&2"));
    ASSERT_TRUE(server.AddBackendQueue("broken", "text/plain", "exit 1"));
    // A printer that fails is tried again by the server: with the sensor on that is an alarm
    // on the screen (CupsFollowTest); with it off the end of the run names the jobs.
    const struct {
        const char* queue;
        const char* reason;
        bool sensor;
    } cases[] = {
        {"refusing", "Unable to add document to print job.", true},
        {"broken", "(job ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        TerminalSession session(
            QSPOOL_BIN, Options({"A.TXT", "B.TXT"}, std::string("cups:") + c.queue, c.sensor));
        // The long limit leaves room for the server's retries before the jobs are given up on.
        ASSERT_TRUE(session.WaitForExit(45000)) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 160);
        EXPECT_FALSE(session.AltScreenActive());
        const std::string& out = session.RawOutput();
        for (const char* document : {"A.TXT", "B.TXT"}) {
            std::string head =
                std::string("qspool: ") + document + ": not printed by cups:" + c.queue;
            std::size_t at = out.find(head);
            ASSERT_NE(at, std::string::npos) << out;
            // The line runs from the document's report to the next newline.
            std::string line = out.substr(at, out.find('\n', at) - at);
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            // Written once the terminal is back: after the alternate screen was left.
            EXPECT_GT(at, out.rfind("\x1b[?1049l")) << out;
        }
        EXPECT_NE(out.find("; 2 refused by the printer"), std::string::npos) << out;
        // Clears the failed jobs so the next case starts on an empty queue, and so none are left
        // at teardown.
        server.Tool({"cancel", "-a", c.queue});
    }
}

TEST_F(CupsRunTest, ALongRunCostsTheServerAFewRequestsASecond) {
    ASSERT_TRUE(server.AddBackendQueue("plain", "text/plain"));
    std::string text;
    // 20000 numbered lines keep the run going long enough that a per-line or per-poll request cost
    // would exceed the per-second budget.
    for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + "\n";
    cwd.Write("LONG.TXT", text);
    int before = 0;
    for (const char* operation : {"Get-Printer-Attributes", "Get-Job-Attributes",
                                  "CUPS-Get-Default", "Create-Job", "Send-Document"}) {
        before += server.RequestCount(operation);
    }
    auto start = std::chrono::steady_clock::now();
    TerminalSession session(QSPOOL_BIN, Options({"LONG.TXT"}, "cups:plain", true));
    ASSERT_TRUE(session.WaitForExit(120000)) << DescribeScreen(session);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(session.ExitCode(), 0) << session.RawOutput();
    ASSERT_TRUE(server.WaitForJobsDone("plain"));
    std::string printed = server.JobBytes("plain").back();
    EXPECT_NE(printed.find("line 20000\r\n"), std::string::npos);
    // Starting at minus the earlier total and adding the later counts gives only this run's
    // requests. Cancel-Job is left out, since nothing is cancelled here.
    int asked = -before;
    for (const char* operation : {"Get-Printer-Attributes", "Get-Job-Attributes",
                                  "CUPS-Get-Default", "Create-Job", "Send-Document"}) {
        asked += server.RequestCount(operation);
    }
    // The constant: finding the queue and its details, the job and its document, and
    // following the job to its end.
    EXPECT_LE(asked, static_cast<int>(seconds * 4) + 12) << seconds << " s";
}

TEST_F(CupsRunTest, SigtermMidDocumentPrintsWhatWasShown) {
    // The reference run without the sensor gives the full bytes that the cut job must be a prefix
    // of.
    std::string port = PortBytes({"C.TXT"}, false);

    TerminalSession session(QSPOOL_BIN, Options({"C.TXT"}, "cups:office", false));
    session.SendText("-");  // slow lines, so that the signal lands mid-document
    ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
    session.Signal(SIGTERM);
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    // 128 + SIGTERM (143 on Linux) is the exit status for a termination signal. The terminal must
    // be restored as well.
    EXPECT_EQ(session.ExitCode(), 128 + SIGTERM);
    EXPECT_FALSE(session.AltScreenActive());

    // The job is closed, not left incoming: it prints what the screen showed.
    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].find("line 003\r\n"), std::string::npos);
    // The job was closed with exactly the lines sent before the signal, a prefix of the complete
    // run's bytes.
    EXPECT_EQ(port.substr(0, jobs[0].size()), jobs[0]);
}

TEST_F(CupsRunTest, ServerKilledMidJobNamesWhatFailed) {
    // A separate server, so stopping it leaves the fixture's server up for teardown.
    CupsTestServer own;
    ASSERT_TRUE(own.Running()) << own.Error();
    ASSERT_TRUE(own.AddQueue("office"));
    RunOptions options = Options({"C.TXT"}, "cups:office", false);
    options.env["CUPS_SERVER"] = own.Socket();
    TerminalSession session(QSPOOL_BIN, options);
    session.SendText("-");
    ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
    own.Stop();
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 160);
    const std::string& out = session.RawOutput();
    std::size_t line = out.find("Runtime error 160: ");
    ASSERT_NE(line, std::string::npos);
    // The message runs up to the carriage return that ends it on the terminal.
    std::string message = out.substr(line, out.find('\r', line) - line);
    // The message must name the server and must not carry the text "Success".
    EXPECT_EQ(message.find("Success"), std::string::npos) << message;
    EXPECT_NE(message.find("CUPS server"), std::string::npos) << message;
}

}  // namespace

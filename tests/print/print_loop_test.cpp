// The print loop against a recording printer: scanning, pagination, furniture, status fields.
#include <sys/stat.h>
#include <unistd.h>

#include "common/line_reader.h"
#include "common/text.h"
#include "print/page_furniture.h"
#include "print/print_fixture.h"

namespace {

using PrintLoopTest = PrintFixture;

// Gives the printed form of document lines first to last, inclusive. NumberedLines writes the same
// text, and PrintedPages strips the line ends.
std::vector<std::string> Range(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// a is taken by value and extended, so the caller's vectors stay unchanged.
template <typename T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PrintLoopTest, ScanDecidesThePageMode) {
    struct Case {
        const char* what;
        std::string text;
        int pageLength;
        uint8_t mode;
        double totalPages;
        int32_t lines;
    };
    std::string fifthLineFeed = NumberedLines(4) + "x\fy\n" + NumberedLines(35);
    std::string feedOnLine63 = NumberedLines(62) + "\f\n" + NumberedLines(7);
    // A form feed before the page length is reached makes the document Auto. Reaching the page
    // length first makes it Manual. For example, 62 lines followed by a form-feed line reach 63 on
    // that same line, so the document is Manual with 70 lines on 2 pages. With page length 0 the
    // count never matches, so only a form feed decides. A lone Ctrl-Z reads as an empty file.
    const Case cases[] = {
        {"40 plain lines", NumberedLines(40), 63, kPageModeManual, 1, 40},
        {"form feed on line 5", fifthLineFeed, 63, kPageModeAuto, 1, 40},
        {"first form feed on line 63", feedOnLine63, 63, kPageModeManual, 2, 70},
        {"no page length, form feed on line 100", NumberedLines(99) + "\f\n", 0, kPageModeAuto, 1,
         100},
        {"no page length, plain", NumberedLines(120), 0, kPageModeManual, 1, 120},
        {"empty file", "", 63, kPageModeManual, 0, 0},
        {"only Ctrl-Z", "\x1a", 63, kPageModeManual, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.PageLength = static_cast<int16_t>(c.pageLength);
        job.PageMode = kPageModeUnknown;
        UseDocument("DOC.TXT", c.text);
        ScanDocument(job, gSettings);
        EXPECT_EQ(job.PageMode, c.mode);
        EXPECT_EQ(job.TotalPages, c.totalPages);
        EXPECT_EQ(job.DocumentLines, c.lines);
        // The mode field is checked on every case, since the scan shows its decision on the main
        // screen.
        EXPECT_EQ(ScreenText(5, 24, 8), c.mode == kPageModeAuto ? "  Auto  " : " Manual ");
        EXPECT_EQ(ScreenCell(5, 24).attr, 14);
    }
    EXPECT_EQ(ScreenText(12, 3, 12), "\xB5 Doc path: ");
}

TEST_F(PrintLoopTest, ScanDecidesTheEncodingThatThePrinterIsGiven) {
    const std::string accent = "\xC3\xA9";
    // A character whose bytes the reader delivers in two pieces: a line cut at 255 bytes, and
    // the end of the reader's 5,120-byte block.
    std::string cutLine = std::string(254, 'x') + accent + "\n";
    // The accent's first byte is the last byte of the first block, so its second byte arrives only
    // with the next block.
    std::string acrossBlocks = std::string(kDocumentBufferSize - 1, 'y') + accent + "\n";
    // Line ends every 100 bytes keep each line under the 255-byte cut, so only the block end
    // splits the character. The first line, bytes 0 to 99, is then the widest at 100 columns. With
    // margin 4 that gives the expected 104.
    for (std::size_t at = 100; at < kDocumentBufferSize; at += 100) acrossBlocks[at] = '\n';
    const struct {
        const char* what;
        std::string text;
        TextEncoding expected;
        int lineWidth;  // the page width and margin, or the widest line and margin (at most 255)
    } cases[] = {
        {"ASCII", "plain\n", TextEncoding::Cp437, 74},
        {"UTF-8", "na" + accent + "ve\n", TextEncoding::Utf8, 74},
        {"code page 437", "na\x8Bve \xCD\xCD\n", TextEncoding::Cp437, 74},
        {"character cut with a long line", cutLine, TextEncoding::Utf8, 255},
        {"character across two blocks", acrossBlocks, TextEncoding::Utf8, 104},
        {"character split by a line end", "\xC3\n\xA9\n", TextEncoding::Cp437, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.PageLength = 50;
        gSettings.PageWidth = 70;
        gSettings.LeftMargin = 4;
        job.PageMode = kPageModeUnknown;
        // The layout is cleared so that each case sees only what its own print sets.
        fake.printer.layout = {};
        UseDocument("DOC.TXT", c.text);
        PrintDocument();
        // Copies is put back to 1 for the next case, whatever the print left in it.
        gSettings.Copies = 1;
        EXPECT_EQ(job.DocumentEncoding, c.expected);
        EXPECT_EQ(fake.printer.layout.encoding, c.expected);
        EXPECT_EQ(fake.printer.layout.pageLength, 50);
        // Short lines give page width plus margin, 70 + 4 = 74. Longer lines give the widest line
        // plus margin, capped at 255.
        EXPECT_EQ(fake.printer.layout.lineWidth, c.lineWidth);
    }
}

// What drawn pages are sized by: the rows of the longest page and the widest line as drawn.
TEST_F(PrintLoopTest, ScanMeasuresTheRowsAndColumnsThatSheetsMustHold) {
    // Auto pages split at form feeds: "a b | c d e f | g" has 4 rows at most. "b\fc" draws as two
    // columns, so with margin 4 the widest is 6. A tab moves "b" of "a\tb" to column 9, which
    // gives 13. Overstrike leaves "NA", giving 6. The two wide characters take 4 columns, giving
    // 8. With WatchEdge on, the 200-column line is cut to the page width of 70.
    const struct {
        const char* what;
        std::string text;
        bool watchEdge;
        int pageRows;
        int widestColumns;
    } cases[] = {
        {"Auto: the longest page", "a\nb\fc\nd\ne\nf\n\fg\n", false, 4, 6},
        {"Manual: page length and furniture", "short\n", false, 52, 9},
        {"tabs expanded", "a\tb\n", false, 52, 13},
        {"overstrike and a form feed take no column", "N\bNA\bA\n", false, 52, 6},
        {"wide characters take two", "\xE6\xBC\xA2\xE5\xAD\x97\n", false, 52, 8},
        {"a 200-column line", std::string(200, 'x') + "\n", false, 52, 204},
        {"cut at the page width", std::string(200, 'x') + "\n", true, 52, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.PageLength = 50;
        gSettings.PageWidth = 70;
        gSettings.LeftMargin = 4;
        gSettings.WatchEdge = c.watchEdge;
        job.PageMode = kPageModeUnknown;
        fake.printer.layout = {};
        UseDocument("DOC.TXT", c.text);
        PrintDocument();
        gSettings.Copies = 1;
        EXPECT_EQ(fake.printer.layout.pageRows, c.pageRows);
        EXPECT_EQ(fake.printer.layout.widestColumns, c.widestColumns);
    }
    // WatchEdge was turned on by the last case and is turned off again here.
    gSettings.WatchEdge = 0;
}

// The scan's figures counted the plain way: every line through ReaderReadLine, one at a time.
struct ScanFigures {
    // The raw figures from a line-by-line count, before any page setup.
    int32_t lines = 0;
    int64_t bytes = 0;
    uint8_t mode = kPageModeUnknown;
    double pages = 0;
};

// A reference scan built only on ReaderReadLine. ScanDocument's block-based result must agree with
// it.
ScanFigures ScanLineByLine(const std::string& path, int pageLength) {
    std::vector<char> buffer(kDocumentBufferSize);
    LineReader reader;
    EXPECT_EQ(ReaderOpen(reader, path, kDocumentBufferSize, buffer.data()), kReaderDone);
    ScanFigures f;
    std::string line;
    while (ReaderReadLine(reader, line) == kReaderDone) {
        ++f.lines;
        // Every line counts as if it ended in CR LF, whatever its real ending. For example,
        // "a\rb\r\rc" reads as lines a, b, "" and c, which come to 3 + 3 + 2 + 3 = 11 bytes.
        f.bytes += static_cast<int64_t>(line.size()) + 2;
        bool formFeed = line.find('\f') != std::string::npos;
        if (f.mode == kPageModeUnknown) {
            if (formFeed) {
                f.mode = kPageModeAuto;
                f.pages += 1;
            }
            if (f.lines == pageLength) {
                f.mode = kPageModeManual;
                f.pages += 1;
            }
        } else if (f.mode == kPageModeAuto) {
            if (formFeed) f.pages += 1;
        } else if (line.find_first_not_of('\f') == std::string::npos && !line.empty()) {
            --f.lines;
        }
    }
    ReaderClose(reader);
    return f;
}

TEST_F(PrintLoopTest, ScanCountsAsTheLineByLineScan) {
    std::string wide(600, 'w');
    std::string prose;  // several blocks, with a line across each block's end
    for (int i = 0; i < 3000; ++i)
        prose += "Line " + std::to_string(i) + " of prose, long enough\n";
    const std::string z(1, '\x1a');
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"LF", NumberedLines(200)},
        {"CR LF", "a\r\nb\r\n\r\nc\r\n"},
        {"lone CR", "a\rb\r\rc"},
        {"mixed ends", "a\nb\r\nc\rd\n\re"},
        {"form feed early", NumberedLines(4) + "\f\n" + NumberedLines(80) + "x\fy\n\f\n"},
        {"form feed lines in a Manual document", NumberedLines(70) + "\f\n\f\f\nx\fy\n"},
        {"Ctrl-Z at the end", NumberedLines(10) + z},
        {"Ctrl-Z inside", "a" + z + "b\n"},
        {"long lines", wide + "\n" + wide + "\r\n" + wide},
        {"empty", ""},
        {"several blocks", prose + "\r\n" + prose + "\f\n" + prose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job.PageMode = kPageModeUnknown;
        UseDocument("DOC.TXT", c.text);
        // The plain count, finished by the same page setup.
        ScanFigures counted = ScanLineByLine(dir + "/DOC.TXT", gSettings.PageLength);
        // The copy keeps the fixture's document and furniture fields, so PageSetup works on the
        // same job the scan will.
        PrintJob expected = job;
        expected.DocumentLines = counted.lines;
        expected.DocumentBytes = counted.bytes;
        expected.PageMode = counted.mode;
        expected.PagesLeft = counted.pages;
        expected.TotalPages = counted.pages;
        PageSetup(expected, gSettings);
        // The real scan runs after the copy is taken, so its results cannot leak into the expected
        // figures.
        ScanDocument(job, gSettings);
        EXPECT_EQ(job.DocumentBytes, expected.DocumentBytes);
        EXPECT_EQ(job.DocumentLines, expected.DocumentLines);
        EXPECT_EQ(job.PageMode, expected.PageMode);
        EXPECT_EQ(job.TotalPages, expected.TotalPages);
        EXPECT_EQ(job.PagesLeft, expected.PagesLeft);
    }
}

TEST_F(PrintLoopTest, ManualPagesWithoutFurniture) {
    UseDocument("DOC.TXT", NumberedLines(130));
    ScanDocument(job, gSettings);
    EXPECT_EQ(job.TotalPages, 3);
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    // The one pause of a copy at normal speed: 400 ms at its end, on the clock.
    EXPECT_EQ(fake.clock.SleptMs, 400);

    auto pages = PrintedPages(fake.printer.bytes);
    // There are three pages plus the empty remainder after the final form feed. The first page
    // holds 62 lines, one fewer than the 63 on later pages.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], Range(1, 62));
    EXPECT_EQ(pages[1], Range(63, 125));
    EXPECT_EQ(pages[2], Range(126, 130));
    EXPECT_TRUE(pages[3].empty());

    // The figures of the last line stay until the copy's status is cleared.
    EXPECT_EQ(ScreenText(9, 13, 3), "100");
    EXPECT_EQ(ScreenText(9, 5, 4), "   1");
    EXPECT_EQ(ScreenText(9, 20, 13), "[\xFE\xFE\xFE\xFE\xFE\xB3\xFE\xFE\xFE\xFE\xFE]");
    EXPECT_EQ(ScreenCell(9, 31).attr, 14);
    EXPECT_EQ(ScreenCell(9, 26).attr, 2);
    EXPECT_NE(ScreenDump().find("Pages =   2 Lines =   4"), std::string::npos) << ScreenDump();
    // Printing a single copy leaves the Copies setting unchanged.
    EXPECT_EQ(gSettings.Copies, 1);

    // Clearing blanks the progress bar and sets the attributes back to 0.
    ClearDocumentStatus(job);
    EXPECT_EQ(ScreenText(9, 20, 13), "[     \xB3     ]");
    EXPECT_EQ(ScreenCell(9, 13).attr, 0);
    EXPECT_EQ(ScreenCell(5, 35).attr, 0);
}

TEST_F(PrintLoopTest, PageNumberFooters) {
    gSettings.PageNumbers = 1;
    UseDocument("DOC.TXT", NumberedLines(100));
    ScanDocument(job, gSettings);
    // Two pages of numbers add 2 lines each: 100 + 4 = 104.
    EXPECT_EQ(job.AdjustedLines, 104);
    EXPECT_EQ(job.TotalPages, 2);
    PrintDocumentCopy(job, gSettings, PollCommandKey);

    auto pages = PrintedPages(fake.printer.bytes);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], Join(Range(1, 60), {"", Centre("-   1 of   2 -", 80, ' ')}));
    // The last page is padded so its footer lands at the foot of the page: 40 lines + 22 blank
    // lines + 1 footer line = 63.
    std::vector<std::string> closing(22, "");
    closing.push_back(Centre("- 2 of 2 -", 80, ' '));
    EXPECT_EQ(pages[1], Join(Range(61, 100), closing));
    EXPECT_TRUE(pages[2].empty());
}

TEST_F(PrintLoopTest, DocumentStampOpensTheFirstPage) {
    gSettings.PageNumbers = 1;
    gSettings.DateTimeStamp = 1;
    job.DocumentDateText = " 3-Mar-87";
    UseDocument("DOC.TXT", NumberedLines(100));
    ScanDocument(job, gSettings);
    // The three stamp lines add to the 104 from page numbers, giving 107.
    EXPECT_EQ(job.AdjustedLines, 107);
    PrintDocumentCopy(job, gSettings, PollCommandKey);

    auto pages = PrintedPages(fake.printer.bytes);
    ASSERT_GE(pages.size(), 2u);
    std::vector<std::string> stamp = {"*  File name : DOC.TXT   3-Mar-87",
                                      "*  Printed: " + DateLongText() + "  " + TimeText(), "  "};
    EXPECT_EQ(pages[0], Join(Join(stamp, Range(1, 58)), {"", Centre("-   1 of   2 -", 80, ' ')}));
}

TEST_F(PrintLoopTest, AutoDocumentKeepsItsFormFeeds) {
    // Four of these lines hold a form feed, which gives the 4 pages the scan must report.
    const std::vector<std::string> lines = {"a", "\fb", "c", "d\f", "e", "\f", "g", "h\fi", "j"};
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    UseDocument("AUTO.TXT", text);
    ScanDocument(job, gSettings);
    EXPECT_EQ(job.PageMode, kPageModeAuto);
    EXPECT_EQ(job.TotalPages, 4);
    ScreenWatcher watcher;
    SetKeySource(&watcher);
    PrintDocumentCopy(job, gSettings, PollCommandKey);

    ASSERT_FALSE(watcher.screens.empty());
    EXPECT_EQ(watcher.Text(0, 9, 5, 4), "   4");
    // An Auto document goes out byte for byte, followed by one closing form feed.
    EXPECT_EQ(fake.printer.bytes, text + "\f\r\n");
    EXPECT_EQ(ScreenText(9, 5, 4), "   0");
    EXPECT_NE(ScreenDump().find("Pages =   4 Lines =   1"), std::string::npos) << ScreenDump();
}

TEST_F(PrintLoopTest, ManualDropsFormFeedsAndKeepsTheTextBesideThem) {
    gSettings.PageLength = 3;
    UseDocument("DOC.TXT", "1\n2\n3\n\fChapter 2\n\f\f\n5\n");
    ScanDocument(job, gSettings);
    EXPECT_EQ(job.AdjustedLines, 5);
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    // The "\f\f" line is dropped, and the form feed beside "Chapter 2" is removed while its text
    // is kept. That leaves 5 lines. The first page holds 2 of them, and the break falls before
    // "3".
    EXPECT_EQ(fake.printer.bytes, "1\r\n2\r\n\f\r\n3\r\nChapter 2\r\n5\r\n\f\r\n");
}

TEST_F(PrintLoopTest, NoPageLengthMeansOnePage) {
    gSettings.PageLength = 0;
    gSettings.PageNumbers = 1;
    UseDocument("DOC.TXT", NumberedLines(200));
    ScanDocument(job, gSettings);
    EXPECT_EQ(job.TotalPages, 1);
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    auto pages = PrintedPages(fake.printer.bytes);
    ASSERT_EQ(pages.size(), 2u);
    // With page length 0 nothing breaks, so all 200 lines and the footer share one page with no
    // blank line before the footer.
    EXPECT_EQ(pages[0], Join(Range(1, 200), {Centre("- 1 of 1 -", 80, ' ')}));
}

TEST_F(PrintLoopTest, MarginEdgeAndDisplayText) {
    gSettings.LeftMargin = 5;
    gSettings.WatchEdge = 1;
    gSettings.PageWidth = 85;
    std::string line;
    for (int i = 0; i < 10; ++i) line += "0123456789";
    UseDocument("WIDE.TXT", line + "\nlast\n");
    ScreenWatcher watcher;
    SetKeySource(&watcher);
    PrintDocument();
    // With WatchEdge on, a line is cut to page width minus margin, 85 − 5 = 80 characters, before
    // the margin is added.
    EXPECT_EQ(fake.printer.bytes, "     " + line.substr(0, 80) + "\r\n     last\r\n\f\r\n");
    // The scan polls once (one block); when the second line is polled, the first stands on row
    // 21 cut to 77 characters.
    ASSERT_EQ(watcher.screens.size(), 3u);
    EXPECT_EQ(watcher.Text(2, 21, 2, 78), line.substr(0, 77) + " ");
    EXPECT_EQ(watcher.Text(2, 22, 2, 78), std::string(78, ' '));
}

TEST_F(PrintLoopTest, AbortedCopyEndsWithTheNote) {
    gSettings.PageNumbers = 1;
    UseDocument("DOC.TXT", NumberedLines(10));
    ScanDocument(job, gSettings);
    // Confirmed at the first line, which is still printed.
    fake.keys.PushText("AY");
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    // No page-number footer follows the abort note.
    EXPECT_EQ(fake.printer.bytes,
              "line 1\r\n\r\n" + Centre("**  Document aborted  **", 80, ' ') + "\r\n\f\r\n");
    // Copies drops to 0, so no further copy runs.
    EXPECT_EQ(gSettings.Copies, 0);
    for (int row = 13; row <= 22; ++row) EXPECT_EQ(ScreenText(row, 2, 78), std::string(78, ' '));
}

// Stamp, numbers and headers are all switched on, yet nothing reaches the printer when output goes
// only to the screen.
TEST_F(PrintLoopTest, ScreenOnlyPrintsNothing) {
    gSettings.OutputToPrinter = 0;
    gSettings.PageNumbers = 1;
    gSettings.DateTimeStamp = 1;
    job.HeadersActive = 1;
    job.PageHeaderText = "HEADER";
    UseDocument("DOC.TXT", NumberedLines(70));
    PrintDocument();
    EXPECT_TRUE(fake.printer.bytes.empty());
}

TEST_F(PrintLoopTest, EmptyDocumentsSendNothing) {
    // Neither document sends even the closing form feed.
    for (const char* text : {"", "\x1a"}) {
        fake.printer.bytes.clear();
        job.PageMode = kPageModeUnknown;
        gSettings.Copies = 1;
        UseDocument("EMPTY.TXT", text);
        PrintDocument();
        EXPECT_TRUE(fake.printer.bytes.empty()) << "document " << testing::PrintToString(text);
    }
}

TEST_F(PrintLoopTest, BinaryDocumentWithoutLineEndsLosesNothing) {
    std::string data;
    // The data holds every byte value apart from line ends, form feed, Ctrl-Z and tab. With no
    // line ends, the reader must cut lines at 255 bytes.
    for (int i = 0; data.size() < 300000; ++i) {
        char c = static_cast<char>(i % 256);
        // Tabs leave out: they are printed as blanks.
        if (c != '\n' && c != '\r' && c != '\f' && c != '\x1a' && c != '\t') data += c;
    }
    UseDocument("BINARY.BIN", data);
    PrintDocument();
    std::string printed;
    for (const auto& page : PrintedPages(fake.printer.bytes)) {
        for (const auto& line : page) {
            EXPECT_LE(line.size(), 255u);
            printed += line;
        }
    }
    // Joining the printed lines again must give back every byte in order.
    EXPECT_EQ(printed, data);
}

TEST_F(PrintLoopTest, HeaderOnEveryPageAndStableFiguresAcrossCopies) {
    gSettings.PageLength = 10;
    gSettings.LeftMargin = 3;
    job.PageHeaderText = "HEAD";
    UseDocument("DOC.TXT", NumberedLines(20));
    ScanDocument(job, gSettings);
    double pages[2];
    for (double& figure : pages) {
        job.HeadersActive = 1;
        fake.printer.bytes.clear();
        PrintDocumentCopy(job, gSettings, PollCommandKey);
        // The page count is stored from each of the two copies so that they can be compared
        // afterwards.
        figure = job.TotalPages;
        // Each full page is the header, its blank line and 8 of the document's lines (the first
        // page one line fewer, as without a header); the document's lines come whole and in
        // order.
        auto printed = PrintedPages(fake.printer.bytes);
        ASSERT_EQ(printed.size(), 4u);
        std::vector<std::string> body;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& page = printed[i];
            ASSERT_GE(page.size(), 2u);
            EXPECT_EQ(page[0], "   HEAD");
            EXPECT_EQ(page[1], "   ");
            // With 8 document lines on a full page, the pages hold 7, 8 and 5 lines: 7 + 8 + 5 =
            // 20. Adding the header and its blank line gives 9, 10 and 7 rows.
            const std::size_t lines[] = {9, 10, 7};
            EXPECT_EQ(page.size(), lines[i]) << "page " << i + 1;
            body.insert(body.end(), page.begin() + 2, page.end());
        }
        std::vector<std::string> expected;
        for (const std::string& line : Range(1, 20)) expected.push_back("   " + line);
        EXPECT_EQ(body, expected);
        EXPECT_TRUE(printed[3].empty());
    }
    EXPECT_EQ(pages[0], pages[1]);
    // The header text is not used up by printing.
    EXPECT_EQ(job.PageHeaderText, "HEAD");
}

TEST_F(PrintLoopTest, HeaderQuestionsOnlyForManualWithoutOverride) {
    struct Case {
        const char* what;
        std::string text;
        uint8_t override;
        bool asked;
    };
    const Case cases[] = {
        {"manual", NumberedLines(70), 0, true},
        {"manual, headers overridden", NumberedLines(70), 1, false},
        {"auto", "a\n\fb\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.printer.bytes.clear();
        gSettings.PageHeaders = 1;
        gSettings.HeaderOverride = c.override;
        job.PageHeaderText.clear();
        job.PageMode = kPageModeUnknown;
        gSettings.Copies = 1;
        // A key read that the case does not expect fails the test.
        if (c.asked) fake.keys.PushText("YTOP\r");
        UseDocument("DOC.TXT", c.text);
        PrintDocument();
        EXPECT_EQ(fake.keys.Remaining(), 0u);
        auto pages = PrintedPages(fake.printer.bytes);
        // The header is centred on the 80 printer columns.
        bool headed = !pages[0].empty() && pages[0][0] == Centre("TOP", 80, ' ');
        EXPECT_EQ(headed, c.asked);
        if (c.asked) {
            ASSERT_GE(pages.size(), 2u);
            EXPECT_EQ(pages[1][0], Centre("TOP", 80, ' '));
            EXPECT_EQ(pages[1][1], "");
        }
    }
}

TEST_F(PrintLoopTest, ScrollRatePauses) {
    struct Case {
        int16_t lineDelay;
        long long delayedMs;
        const char* field;
    };
    // Three lines, each with its own pause and the rate's pause, then 400 ms at the end.
    const Case cases[] = {{0, 400, " Normal  "}, {50, 1300, "  Slow   "}, {100, 2200, " Slowest "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineDelay);
        gSettings.LineDelay = c.lineDelay;
        job.PageMode = kPageModeUnknown;
        UseDocument("DOC.TXT", NumberedLines(3));
        ScanDocument(job, gSettings);
        fake.clock.SleptMs = 0;
        PrintDocumentCopy(job, gSettings, PollCommandKey);
        EXPECT_EQ(fake.clock.SleptMs, c.delayedMs);
        // The rate field on the main screen names the speed that matches the delay.
        EXPECT_EQ(ScreenText(5, 51, 9), c.field);
    }
}

TEST_F(PrintLoopTest, ACopyHandedOverAheadPrintsAsEverWithoutShowingOrPausing) {
    gSettings.LineDelay = 100;
    gSettings.PageNumbers = 1;
    gSettings.PageLength = 6;
    UseDocument("DOC.TXT", NumberedLines(9));
    ScanDocument(job, gSettings);
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    std::string shownCopy = fake.printer.bytes;
    // The viewing window shows the job on paper meanwhile, and keeps it.
    SetCursorPos(22, 2);
    ConsoleWriteLine("the page on paper");
    fake.printer.bytes.clear();
    // A fresh job ensures nothing from the first copy carries over.
    job = PrintJob{};
    UseDocument("DOC.TXT", NumberedLines(9));
    ScanDocument(job, gSettings);
    job.HandedOverAhead = 1;
    fake.clock.SleptMs = 0;
    // With no key poll, the copy neither waits nor draws. The clock stays at 0 and the viewing
    // window keeps its line.
    PrintDocumentCopy(job, gSettings, nullptr);
    EXPECT_EQ(fake.printer.bytes, shownCopy);
    EXPECT_EQ(fake.clock.SleptMs, 0);
    EXPECT_EQ(ScreenText(21, 2, 17), "the page on paper");
    EXPECT_EQ(ScreenText(22, 2, 78), std::string(78, ' '));
}

TEST_F(PrintLoopTest, DocumentThatGrewPrintsWhatTheScanFound) {
    UseDocument("DOC.TXT", NumberedLines(10));
    ScanDocument(job, gSettings);
    // A file that grows while it is read (the printer's own file) would never end.
    UseDocument("DOC.TXT", NumberedLines(10000));
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    // The document counts as finished after the 10 lines the scan found, so progress reads 100.
    EXPECT_EQ(ScreenText(9, 13, 3), "100");
    EXPECT_EQ(ScreenText(9, 31, 2), "\xFE]");
    EXPECT_EQ(fake.printer.bytes.find("line 11"), std::string::npos);
    EXPECT_NE(fake.printer.bytes.find("line 10"), std::string::npos);
}

TEST_F(PrintLoopTest, CopiesField) {
    struct Case {
        void (*change)();
        int16_t before, after;
        const char* field;
    };
    // At 99, IncreaseCopies leaves the count and the field blank. DecreaseCopies stops at 0, and a
    // count of 0 shows a blank field.
    const Case cases[] = {
        {IncreaseCopies, 99, 99, "  "}, {IncreaseCopies, 5, 6, "6 "},
        {DecreaseCopies, 1, 0, "  "},   {DecreaseCopies, 0, 0, "  "},
        {DecreaseCopies, 12, 11, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        // The field is blanked first so that a stale value cannot pass the check.
        ScreenWrite(5, 76, 15, "  ");
        gSettings.Copies = c.before;
        c.change();
        EXPECT_EQ(gSettings.Copies, c.after);
        EXPECT_EQ(ScreenText(5, 76, 2), c.field);
    }
}

TEST(FatalErrorMessageTest, Table) {
    EXPECT_STREQ(FatalErrorMessage(2), "File not found");
    EXPECT_STREQ(FatalErrorMessage(5), "File access denied");
    EXPECT_STREQ(FatalErrorMessage(160), "Device write fault");
    // A code the table does not hold gets the fallback text.
    EXPECT_STREQ(FatalErrorMessage(7), "Unknown error code");
}

// A document of several blocks, its lines all alike.
std::string LongDocument(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "A line of a long document, long enough to fill blocks\n";
    return text;
}

TEST_F(PrintLoopTest, ScanShowsItsProgressAndLeavesTheFieldBlank) {
    // At about 55 bytes a line, 10000 lines come to roughly 550000 bytes, far more than one block.
    std::string text = LongDocument(10000);  // about half a megabyte: several blocks
    UseDocument("LONG.TXT", text);
    ScreenWatcher watcher;
    SetKeySource(&watcher);
    ScanDocument(job, gSettings, PollScanKey);
    ASSERT_GE(watcher.screens.size(), 5u);
    // Polled after each block: the per-cent field counts up to 100 beside "Scanning".
    int previous = -1;
    for (std::size_t poll = 0; poll < watcher.screens.size(); ++poll) {
        int percent = std::stoi(watcher.Text(poll, 9, 13, 3));
        EXPECT_GT(percent, previous) << "poll " << poll;
        previous = percent;
        EXPECT_EQ(watcher.Text(poll, 5, 24, 8), "Scanning");
    }
    EXPECT_EQ(previous, 100);
    // When the scan ends, the progress field is blanked and its attribute is cleared.
    EXPECT_EQ(ScreenText(9, 13, 3), "   ");
    EXPECT_EQ(ScreenCell(9, 13).attr, 0);
    EXPECT_EQ(job.DocumentLines, 10000);
}

TEST_F(PrintLoopTest, AbortDuringTheScanPrintsNothingOfTheDocument) {
    gSettings.PageNumbers = 1;
    UseDocument("LONG.TXT", LongDocument(10000));
    fake.keys.PushText("AY");
    // The abort and its confirmation are read during the scan, so both keys are used up there.
    ScanDocument(job, gSettings, PollScanKey);
    EXPECT_EQ(fake.keys.Remaining(), 0u);
    EXPECT_EQ(job.AbortRequested, 1);
    // The scan stops at the abort, and the copy that follows prints nothing and leaves Copies at
    // 0.
    EXPECT_LT(job.DocumentLines, 10000) << "the scan stops at the abort";
    PrintDocumentCopy(job, gSettings, PollCommandKey);
    EXPECT_EQ(fake.printer.bytes, "");
    EXPECT_EQ(gSettings.Copies, 0);
}

TEST_F(PrintLoopTest, OtherKeysWaitForThePrintLoop) {
    UseDocument("LONG.TXT", LongDocument(2000));
    fake.keys.PushText("-");
    ScanDocument(job, gSettings, PollScanKey);
    // A key the scan does not handle stays queued, so the scan runs to the end and the print loop
    // can read the key later.
    EXPECT_EQ(job.DocumentLines, 2000);
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), '-');
}

using PrintLoopDeathTest = PrintFixture;

TEST_F(PrintLoopDeathTest, DocumentGoneOrReplacedBeforePrintingIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "replaced by a FIFO" : "removed");
        UseDocument("GONE.TXT", NumberedLines(5));
        ScanDocument(job, gSettings);
        // The scan has already recorded the document, so the copy is the first thing to find it
        // gone.
        std::filesystem::remove(dir + "/GONE.TXT");
        // Opening a FIFO without a writer would wait for ever.
        if (fifo) {
            ASSERT_EQ(mkfifo((dir + "/GONE.TXT").c_str(), 0600), 0);
        }
        // The exit code matches the table entry for code 2. Inside the child, stdout is pointed at
        // stderr because the death-test pattern is matched against stderr.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                PrintDocumentCopy(job, gSettings, PollCommandKey);
            },
            testing::ExitedWithCode(2),
            "ERROR: 2 - File not found \\(/.*/GONE\\.TXT\\)\\. qspool halted\\.");
        // The leftover FIFO is removed so the next round can write a plain file again.
        std::filesystem::remove(dir + "/GONE.TXT");
    }
}

TEST_F(PrintLoopDeathTest, UnreadableDocumentIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UseDocument("LOCKED.TXT", NumberedLines(5));
    // The file has no permissions, while the directory stays readable, so only opening the file
    // fails.
    chmod((dir + "/LOCKED.TXT").c_str(), 0);
    chmod(dir.c_str(), 0755);
    // Exit code 5 is the table's "File access denied".
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            // The superuser reads every file; as "nobody" the permissions apply.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
            ScanDocument(job, gSettings);
        },
        testing::ExitedWithCode(5),
        "ERROR: 5 - File access denied \\(/.*/LOCKED\\.TXT\\)\\. qspool halted\\.");
}

// The break comes when a page is full, and also when furniture (a header after a footer on a
// very short page) has already carried the count past the page length.
TEST_F(PrintLoopTest, PageBreakWhenTheLineCountReachesOrPassesThePageLength) {
    const struct {
        int32_t pageLines;
        bool breaks;
    } cases[] = {{9, false}, {10, true}, {11, true}, {14, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageLines << " lines on a 10-line page");
        fake.printer.bytes.clear();
        PrintJob run;
        Settings settings;
        settings.PageLength = 10;
        settings.PageNumbers = 0;
        settings.OutputToPrinter = 1;
        run.PageMode = kPageModeManual;
        run.CurrentLine = "text";
        run.PageLines = c.pageLines;
        run.PageCounter = 2;
        run.PagesLeft = 5;
        // The bookkeeping returns false in every row, whether or not the page breaks.
        EXPECT_FALSE(PageLineBookkeeping(run, settings));
        EXPECT_EQ(run.PageCounter, c.breaks ? 3 : 2);
        EXPECT_EQ(run.PageLines, c.breaks ? 0 : c.pageLines);
        EXPECT_EQ(run.PagesLeft, c.breaks ? 4 : 5);
        // A break sends form feed and CR LF, adds 1 to PageCounter, takes 1 from PagesLeft and
        // resets PageLines to 0.
        EXPECT_EQ(fake.printer.bytes, c.breaks ? "\f\r\n" : "");
    }
}

}  // namespace

// Page estimate of Manual documents and the furniture blocks on their own.
#include "print/page_furniture.h"

#include "common/text.h"
#include "print/print_fixture.h"

namespace {

using PageFurnitureTest = PrintFixture;

TEST_F(PageFurnitureTest, PageSetupEstimate) {
    // Each row gives the raw count and the settings, then the pages and the adjusted lines that
    // PageSetup must produce. For example, 130 lines on 63-line pages need 3 pages, while 126
    // lines fill exactly 2. With page numbers, 100 lines become 104, which is 2 more for each of
    // the 2 pages. Adding the stamp gives 107. With no page length, 500 lines stay on one page and
    // become 502. 70000 lines need 1112 pages, because 63 × 1111 = 69993.
    struct Case {
        const char* what;
        int32_t lines;
        int16_t pageLength;
        uint8_t stamp, numbers, headers;
        double totalPages;
        int32_t adjusted;
    };
    const Case cases[] = {
        {"130 plain lines", 130, 63, 0, 0, 0, 3, 130},
        {"exactly two pages", 126, 63, 0, 0, 0, 2, 126},
        {"page numbers", 100, 63, 0, 1, 0, 2, 104},
        {"page numbers and stamp", 100, 63, 1, 1, 0, 2, 107},
        {"header counts instead of stamp and numbers", 100, 63, 1, 1, 1, 2, 104},
        {"empty document", 0, 63, 0, 0, 0, 0, 0},
        {"empty document with stamp", 0, 63, 1, 0, 0, 1, 3},
        {"no page length", 500, 0, 0, 1, 0, 1, 502},
        {"negative page length", 500, -5, 0, 0, 0, 1, 500},
        {"beyond 16 bits", 70000, 63, 0, 0, 0, 1112, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintJob run;
        Settings settings;
        // Every row starts from Unknown, and PageSetup must settle each one on Manual.
        run.PageMode = kPageModeUnknown;
        run.DocumentLines = c.lines;
        settings.PageLength = c.pageLength;
        settings.DateTimeStamp = c.stamp;
        settings.PageNumbers = c.numbers;
        run.HeadersActive = c.headers;
        PageSetup(run, settings);
        EXPECT_EQ(run.PageMode, kPageModeManual);
        // TotalPages is a double, but every expected value is a whole number, so exact equality
        // holds.
        EXPECT_EQ(run.TotalPages, c.totalPages);
        EXPECT_EQ(run.PagesLeft, c.totalPages);
        EXPECT_EQ(run.AdjustedLines, c.adjusted);
        // PageSetup also replaces DocumentLines with the adjusted count, so both fields must
        // match.
        EXPECT_EQ(run.DocumentLines, c.adjusted);
    }
}

// In Auto mode the page count comes from the form feeds the scan found. PageSetup leaves the
// counts as they are and only shows the mode field.
TEST_F(PageFurnitureTest, AutoKeepsTheScanFigures) {
    job.PageMode = kPageModeAuto;
    job.DocumentLines = 500;
    job.TotalPages = job.PagesLeft = 4;
    PageSetup(job, gSettings);
    EXPECT_EQ(job.TotalPages, 4);
    EXPECT_EQ(job.DocumentLines, 500);
    EXPECT_EQ(ScreenText(5, 24, 8), "  Auto  ");
}

TEST_F(PageFurnitureTest, FurnitureOnlyForManualOutputToPrinter) {
    job.DocumentName = "DOC.TXT";
    job.PageHeaderText = "HEAD";
    job.TotalPages = 3;
    job.DocumentPhase = 'E';
    struct Case {
        uint8_t mode, toPrinter;
        bool printsStamp;
    };
    // Only the last row sends the job to the printer in Manual mode, so the stamp and the number
    // block print only there.
    for (const Case c : {Case{kPageModeManual, 0, false}, Case{kPageModeAuto, 1, false},
                         Case{kPageModeManual, 1, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.toPrinter));
        fake.printer.bytes.clear();
        job.PageMode = c.mode;
        gSettings.OutputToPrinter = c.toPrinter;
        // PageLines goes back to 0 on every round, so each round's furniture starts at the top of
        // a page.
        job.PageLines = 0;
        DocumentStamp(job, gSettings);
        PageNumberBlock(job, gSettings);
        EXPECT_EQ(!fake.printer.bytes.empty(), c.printsStamp);
    }
    // The closing footer fills the page: 63 - 2 - 2 blank lines, then the footer.
    auto pages = PrintedPages(fake.printer.bytes);
    ASSERT_EQ(pages.size(), 1u);
    // The three stamp lines come first, so the page holds 63 rows in all: 3 + 59 + 1.
    ASSERT_EQ(pages[0].size(), 3u + 59 + 1);
    EXPECT_EQ(pages[0][3], "");
    EXPECT_EQ(pages[0].back(), Centre("- 3 of 3 -", 80, ' '));
}

TEST_F(PageFurnitureTest, FurnitureLineIsCentredInTheWindow) {
    std::string text = "centre me";
    // The line is centred in place to the window's 78 inner columns, not to the printer's 80.
    ShowFurnitureLine(text, gSettings);
    EXPECT_EQ(text, Centre("centre me", 78, ' '));
    // A full-width line wraps before its line end, leaving an empty row below it.
    EXPECT_EQ(ScreenText(20, 2, 78), Centre("centre me", 78, ' '));
    EXPECT_EQ(ScreenText(21, 2, 78), std::string(78, ' '));
    EXPECT_EQ(ScreenText(22, 2, 78), std::string(78, ' '));
}

}  // namespace

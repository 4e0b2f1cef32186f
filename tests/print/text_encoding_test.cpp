// Documents in UTF-8 and code page 437: the scan's decision, widths on paper and on screen,
// tabs, and the header in the document's encoding.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/unicode.h"
#include "print/print_fixture.h"
#include "spooler/command_keys.h"

namespace {

using PrintTextTest = PrintFixture;

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// A row of the grid as UTF-8, the right halves of wide characters left out.
std::string RowUtf8(int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len; ++c) {
        char32_t ch = ScreenCell(row, c).ch;
        // A wide character fills two cells, and its right cell holds kWideTail, so skipping it
        // yields each character once.
        if (ch != kWideTail) AppendUtf8(text, ch);
    }
    return text;
}

TEST_F(PrintTextTest, ScanDecidesTheEncoding) {
    // 5,119 ASCII bytes put the next character across the first 5,120-byte block boundary.
    const std::string fill(5119, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    };
    // In these cases, UTF-8 is expected where valid multi-byte sequences outnumber bad bytes: four
    // accents against one stray byte give UTF-8, one against one gives code page 437. A sequence
    // cut by the 255-byte line limit does not count against UTF-8; one cut by a real line end or
    // the end of file does.
    const Case cases[] = {
        {"ASCII only", "plain text\r\nmore\r\n", TextEncoding::Cp437},
        {"empty", "", TextEncoding::Cp437},
        {"UTF-8", "Caf\xC3\xA9 na\xC3\xAFve\n", TextEncoding::Utf8},
        {"UTF-8 box drawing and emoji", "\xE2\x94\x8C\xE2\x94\x80 \xF0\x9F\x98\x80\n",
         TextEncoding::Utf8},
        {"split at the block boundary", fill + "\xE2\x94\x80 end\n", TextEncoding::Utf8},
        {"split after its first two bytes", fill + "a\xE2\x94\x80\n", TextEncoding::Utf8},
        {"cut off by the block's end of file", fill + "\xE2\x94", TextEncoding::Cp437},
        {"cut off by a line end", "a\xC3\r\n\xA9\r\n", TextEncoding::Cp437},
        {"invalid after valid", "Caf\xC3\xA9 then \xFF\n", TextEncoding::Cp437},
        {"code page 437 box drawing", "\xC9\xCD\xCD\xBB\r\n\xC8\xCD\xCD\xBC\r\n",
         TextEncoding::Cp437},
        {"code page 437 accents", "Caf\x82 na\x8Bve\r\n", TextEncoding::Cp437},
        {"overlong", "\xC0\xAF\n", TextEncoding::Cp437},
        {"surrogate", "\xED\xA0\x80\n", TextEncoding::Cp437},
        {"a 255-byte line cut inside a character", Repeat("\xC3\xA9", 200) + "\n",
         TextEncoding::Utf8},
        {"a 255-byte line ended inside a character", std::string(254, 'a') + "\xC3\n\xA9\n",
         TextEncoding::Cp437},
        {"a log with one stray byte", "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\n\nna\xEFve\n",
         TextEncoding::Utf8},
        {"as many stray bytes as accents", "Caf\xC3\xA9 na\xEFve\n", TextEncoding::Cp437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDocument("DOC.TXT", c.bytes);
        // The field is preset to the opposite answer, so a scan that never wrote it cannot pass.
        job.DocumentEncoding =
            c.expected == TextEncoding::Utf8 ? TextEncoding::Cp437 : TextEncoding::Utf8;
        job.PageMode = kPageModeUnknown;
        ScanDocument(job, gSettings);
        EXPECT_EQ(job.DocumentEncoding, c.expected);
    }
}

// A character cannot straddle a line end: the line ending in its lead byte decides code page
// 437, so a later long line is cut at 255 bytes, not 255 characters.
TEST_F(PrintTextTest, ALeadByteBeforeALineEndLeavesLongLinesCutAtBytes) {
    // The lines are 254 'a' plus a lead byte, then the lone trail byte, then two bytes and 598
    // 'b'.
    UseDocument("DOC.TXT",
                std::string(254, 'a') + "\xC3\n\xA9\n\xC3\xA9" + std::string(598, 'b') + "\n");
    PrintDocument();
    ASSERT_EQ(job.DocumentEncoding, TextEncoding::Cp437);
    std::vector<std::string> lines = SplitOn(fake.printer.bytes, "\r\n");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "\xC3\xA9" + std::string(253, 'b'));
    EXPECT_EQ(lines[3], std::string(255, 'b'));
}

TEST_F(PrintTextTest, WidthsCountCharactersOnPaper) {
    struct Case {
        const char* name;
        int margin, width, edge;
        std::string line;
        std::string printed;
    };
    const std::string e = "\xC3\xA9";
    // Widths count characters, not bytes. Twelve two-byte accents at width 10 print ten. Tabs stop
    // every 8 columns from the line's own start, not the margin: "ab" takes six spaces to reach
    // column 8, and three accents take five.
    const Case cases[] = {
        {"accented text cut at the page width", 0, 10, 1, Repeat(e, 12), Repeat(e, 10)},
        {"accents and margin", 3, 10, 1, "na" + e + "ve r" + e + "sum" + e, "   na" + e + "ve r"},
        {"no character split by the cut", 0, 3, 1, "\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2"},
        {"a line of tabs with margin and edge", 5, 40, 1, "\t\t\t\t\t\t\tx", std::string(40, ' ')},
        {"tabs from the line's own start", 5, 80, 0, "ab\tc", "     ab      c"},
        {"tab after accents", 0, 80, 0, e + e + e + "\tx", e + e + e + "     x"},
        {"255-character limit with the margin", 5, 255, 0, Repeat(e, 255),
         "     " + Repeat(e, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.printer.bytes.clear();
        gSettings.LeftMargin = static_cast<int16_t>(c.margin);
        gSettings.PageWidth = static_cast<int16_t>(c.width);
        gSettings.WatchEdge = static_cast<uint8_t>(c.edge);
        gSettings.Copies = 1;
        // A multi-byte character elsewhere makes the document UTF-8.
        UseDocument("DOC.TXT", c.line + "\n" + e + "\n");
        job.PageMode = kPageModeUnknown;
        PrintDocument();
        EXPECT_EQ(SplitOn(fake.printer.bytes, "\r\n").at(0), c.printed);
    }
}

TEST_F(PrintTextTest, CodePage437DocumentsPrintTheirBytesAsBefore) {
    gSettings.LeftMargin = 2;
    gSettings.WatchEdge = 1;
    gSettings.PageWidth = 8;
    UseDocument("OLD.TXT", "Caf\x82 \xC9\xCD\xCD\xBB\r\n\ttab\r\n");
    PrintDocument();
    // Each byte is one column: margin 2 plus six bytes fill width 8. The tab line becomes 8
    // spaces, cutting "tab" off, and the document ends with a form feed.
    EXPECT_EQ(fake.printer.bytes, "  Caf\x82 \xC9\r\n        \r\n\f\r\n");
}

TEST_F(PrintTextTest, ViewingWindowCutsAt77Columns) {
    struct Case {
        const char* name;
        std::string line;
        std::string shown;  // columns 2-79 of the line's row
    };
    const std::string kan = "\xE6\xBC\xA2";
    // The window shows 77 columns. Accents fill all 77. Wide characters take two columns each, so
    // 38 fill 76 and a 39th would not fit, leaving two blanks, or one after a leading narrow
    // letter. Tabs expand to 8 and 16.
    const Case cases[] = {
        {"accented letters", Repeat("\xC3\xA9", 100), Repeat("\xC3\xA9", 77) + " "},
        {"wide characters", Repeat(kan, 40), Repeat(kan, 38) + "  "},
        {"wide after one narrow", "a" + Repeat(kan, 40), "a" + Repeat(kan, 38) + " "},
        {"tabs expanded", "\tx\ty", "        x       y" + std::string(61, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDocument("DOC.TXT", c.line + "\nlast \xC3\xA9\n");
        ScreenWatcher watcher;
        SetKeySource(&watcher);
        gSettings.Copies = 1;
        job.PageMode = kPageModeUnknown;
        ScanDocument(job, gSettings);
        ASSERT_EQ(job.DocumentEncoding, TextEncoding::Utf8);
        // Watch the grid itself when the second line is polled.
        struct GridWatcher : KeySource {
            std::string row21;
            int polls = 0;
            // It never reports a key, so the copy prints through. ReadCode answers ESC only if it
            // is asked anyway.
            bool KeyWaiting() override {
                if (++polls == 2) row21 = RowUtf8(21, 2, 78);
                return false;
            }
            uint8_t ReadCode() override { return 27; }
        } grid;
        SetKeySource(&grid);
        PrintDocumentCopy(job, gSettings, PollCommandKey);
        ClearDocumentStatus(job);
        EXPECT_EQ(grid.row21, c.shown);
    }
    // watcher and grid were locals of the loop, so the fixture's key source is put back before
    // anything polls keys again.
    SetKeySource(&fake.keys);
}

}  // namespace

// Sheet sizes, font size, cells and rows of the PDF pages, without drawing anything.
#include "printer/pdf_layout.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// SheetSizeByName matches names without regard to case ("LETTER" finds Letter) and returns false
// for names it does not know, including the empty one. The zero sizes expected for those cases
// hold because each case starts from a fresh SheetSize, which the failed lookup must leave at
// zero.
TEST(SheetSizeTest, NamesAndLocalesGiveTheirPaper) {
    SheetSize sheet;
    const struct {
        const char* name;
        bool known;
        double width, height;
    } names[] = {
        {"a4", true, 595.276, 841.89},  {"LETTER", true, 612, 792}, {"legal", true, 612, 1008},
        {"A5", true, 419.528, 595.276}, {"a3", false, 0, 0},        {"", false, 0, 0},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that a failed lookup cannot pass by showing the size left over
        // from the case before.
        sheet = SheetSize{};
        ASSERT_EQ(SheetSizeByName(c.name, sheet), c.known);
        EXPECT_DOUBLE_EQ(sheet.widthPt, c.width);
        EXPECT_DOUBLE_EQ(sheet.heightPt, c.height);
    }

    // Millimetre sizes give a named sheet whichever way round they come: 216 by 279 and 279 by 216
    // both give Letter's width. A size of 0 by 0 falls back to A4.
    EXPECT_DOUBLE_EQ(SheetForPaperMillimetres(216, 279).widthPt, kSheetLetter.widthPt);
    EXPECT_DOUBLE_EQ(SheetForPaperMillimetres(279, 216).widthPt, kSheetLetter.widthPt);
    EXPECT_DOUBLE_EQ(SheetForPaperMillimetres(210, 297).widthPt, kSheetA4.widthPt);
    EXPECT_DOUBLE_EQ(SheetForPaperMillimetres(0, 0).widthPt, kSheetA4.widthPt);

    const struct {
        const char* locale;
        bool letter;
    } locales[] = {{"en_US.UTF-8", true},  {"fr_CA.UTF-8", true}, {"es_MX", true},
                   {"en_GB.UTF-8", false}, {"de_DE@euro", false}, {"C.UTF-8", false},
                   {"POSIX", false},       {"en_", false}};
    // Only the territory part of the name matters here: US, CA and MX give Letter. GB, DE, a bare
    // C or POSIX, and the cut-off "en_" all give A4.
    for (const auto& c : locales) {
        SCOPED_TRACE(c.locale);
        EXPECT_DOUBLE_EQ(SheetForLocaleName(c.locale).heightPt,
                         c.letter ? kSheetLetter.heightPt : kSheetA4.heightPt);
    }
}

// The user's LC_PAPER decides: from the installed locale's own paper size, or from its name when
// that locale is not installed.
TEST(SheetSizeTest, TheLocalePaperComesFromTheEnvironment) {
    // Each locale variable is saved and then unset, so that the host's LC_ALL cannot override the
    // cases. They are put back at the end; the loop uses only EXPECT, so the restore always runs.
    const char* names[] = {"LC_ALL", "LC_PAPER", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        if (had[i]) saved[i] = value;
        unsetenv(names[i]);
    }
    const struct {
        const char* paper;
        double height;
    } cases[] = {
        {"C.UTF-8", kSheetA4.heightPt},          // installed: its own A4
        {"en_US.UTF-8", kSheetLetter.heightPt},  // the name decides where it is not installed
        {"de_DE.UTF-8", kSheetA4.heightPt},
    };
    for (const auto& c : cases) {
        // LANG names a Letter locale in every case, so a case that yields A4 shows that LC_PAPER
        // was read ahead of LANG.
        setenv("LANG", "en_US.UTF-8", 1);  // LC_PAPER comes before LANG
        setenv("LC_PAPER", c.paper, 1);
        EXPECT_DOUBLE_EQ(LocalePaperSheet().heightPt, c.height) << c.paper;
    }
    // Variables that were absent before the test are unset again, not left holding the last case's
    // values.
    for (int i = 0; i < 3; ++i) {
        if (had[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

// The expected sizes follow from min(height / (rows × 1.2), max(width / (columns × 0.6), 7)),
// capped at 12. For 66 rows and 80 columns: the height gives 806 / 79.2 ≈ 10.18 and the width
// gives 559 / 48 ≈ 11.65, so 10.18 is chosen. For 200 columns the width gives 4.66, raised to 7.
// For 5 rows and 10 columns both exceed 12, so the size stays at 12.
TEST(PdfFontSizeTest, RowsFitTheHeightAndTheWidestLineTheWidthDownTo7Points) {
    const CellMetrics mono{0.6, 1.2};
    const double width = 559, height = 806;  // A4 inside 18 pt margins
    const struct {
        const char* name;
        int rows, columns;
        double size;
    } cases[] = {
        {"height decides", 66, 80, 806 / (66 * 1.2)},
        {"width decides", 66, 100, 559 / (100 * 0.6)},
        {"width stops at 7 pt", 66, 200, 7},
        {"height goes below 7 pt", 120, 80, 806 / (120 * 1.2)},
        {"a small page stays legible, not huge", 5, 10, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double size = ChoosePdfFontSize(width, height, c.rows, c.columns, mono);
        EXPECT_NEAR(size, c.size, 1e-9);
        // Whatever bound decided the size, the grid at that size still holds every row the
        // document asked for.
        EXPECT_GE(PdfGridRows(height, size, mono), c.rows);
    }
    // About 130 columns at the smallest size on A4 portrait.
    EXPECT_EQ(PdfGridColumns(width, 7, mono), 133);
    // 7 × 0.6 = 4.2 pt per cell, and 559 / 4.2 ≈ 133.1 rounds down to 133. In the second check 60
    // / (10 × 0.6) is exactly 10, and it must not lose a column to rounding.
    EXPECT_EQ(PdfGridColumns(60, 10, mono), 10);  // an exact fit keeps its last column
}

// Each cell is rendered as [hex code point, byte offset + byte length in the line, column count,
// flags], where the flags are b for bold, u for underline and m for combining marks.
std::string Cells(std::string_view line) {
    std::vector<PdfCell> cells;
    SplitIntoCells(line, cells);
    std::string out;
    for (const PdfCell& c : cells) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "[%X %u+%u %d%s%s%s]", static_cast<unsigned>(c.ch),
                      c.textStart, c.textLength, c.columns, c.style & kCellBold ? " b" : "",
                      c.style & kCellUnderline ? " u" : "", c.style & kCellMarks ? " m" : "");
        out += buffer;
    }
    return out;
}

// Under overstrike, a cell's text points at the visible character, not at the underscore: "_\bX"
// has its text at offset 2. When the second character differs and is not an underscore, the later
// one wins.
TEST(PdfCellsTest, CharactersBecomeCellsAsOnTheScreen) {
    const struct {
        const char* name;
        const char* line;
        const char* cells;
    } cases[] = {
        {"ascii", "ab", "[61 0+1 1][62 1+1 1]"},
        {"accent", "\xC3\xA9", "[E9 0+2 1]"},
        {"combining mark on its base", "e\xCC\x81x", "[65 0+3 1 m][78 3+1 1]"},
        {"mark with no base", "\xCC\x81", "[301 0+2 1]"},
        {"double width",
         "\xE4\xB8\xAD"
         "a",
         "[4E2D 0+3 2][61 3+1 1]"},
        {"emoji", "\xF0\x9F\x98\x80", "[1F600 0+4 2]"},
        {"bold", "X\bX", "[58 0+1 1 b]"},
        {"underline", "_\bX", "[58 2+1 1 u]"},
        {"underline after", "X\b_", "[58 0+1 1 u]"},
        {"bold underline", "_\bX\bX", "[58 2+1 1 b u]"},
        {"bold wide", "\xE4\xB8\xAD\b\xE4\xB8\xAD", "[4E2D 0+3 2 b]"},
        {"other character overstrikes", "a\bb", "[62 2+1 1]"},
        {"backspace at the start and end", "\ba\b", "[61 1+1 1]"},
        {"control as its glyph", "\x01\x7F", "[263A 0+1 1][2302 1+1 1]"},
        {"stray byte",
         "\xFF"
         "a",
         "[FFFD 0+1 1][61 1+1 1]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cells(c.line), c.cells) << c.name;
    }
    // A man page's bold heading is as wide as it looks, not as its bytes.
    EXPECT_EQ(PdfLineColumns("N\bNA\bAM\bME\bE \xE4\xB8\xAD"
                             "e\xCC\x81"),
              8);
    // The heading above counts 4 columns for the overstruck word, 1 for the space, 2 for the
    // double-width character and 1 for the base with its mark, giving 8.
    EXPECT_EQ(PdfLineColumns(""), 0);
}

// WrapCells is run over every cell of the line. Each row is printed as "|" for a first row or "|>"
// for a continuation row, followed by the source bytes of its cells.
std::string Rows(std::string_view line, int columns) {
    std::vector<PdfCell> cells;
    SplitIntoCells(line, cells);
    std::vector<PdfRow> rows;
    WrapCells(cells, 0, static_cast<uint32_t>(cells.size()), columns, rows);
    std::string out;
    for (const PdfRow& row : rows) {
        out += row.continuation ? "|>" : "|";
        for (uint32_t i = row.firstCell; i < row.endCell; ++i) {
            out += line.substr(cells[i].textStart, cells[i].textLength);
        }
    }
    return out;
}

TEST(PdfWrapTest, LongLinesContinueOnMarkedRows) {
    EXPECT_EQ(Rows("", 4), "|");
    EXPECT_EQ(Rows("abcd", 4), "|abcd");
    // At 4 columns the first row takes 4 cells, but each continuation row takes only 3.
    EXPECT_EQ(Rows("abcdefghij", 4), "|abcd|>efg|>hij");
    // A double-width character is never split; it moves whole to the next row.
    EXPECT_EQ(Rows("abc\xE4\xB8\xAD"
                   "d",
                   4),
              "|abc|>\xE4\xB8\xAD"
              "d");
    // Two double-width characters fill the first row's 4 columns. A continuation row has only 3,
    // so it takes just the third character.
    EXPECT_EQ(Rows("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 4),
              "|\xE4\xB8\xAD\xE4\xB8\xAD|>\xE4\xB8\xAD");
    // Too narrow a grid still makes progress.
    EXPECT_EQ(Rows("abcde", 1), "|abc|>de");
}

// Every note is counted, repeats included. Only distinct code points are named, in the order they
// were first noted, at most three of them, with "..." when more exist; one character takes the
// singular word.
TEST(MissingCharactersTest, CountsEveryOneAndNamesTheFirstFew) {
    MissingCharacters missing;
    EXPECT_EQ(MissingCharactersText(missing), "0 characters had no font ()");
    NoteMissingCharacter(missing, 0x1F600);
    EXPECT_EQ(MissingCharactersText(missing), "1 character had no font (U+1F600)");
    NoteMissingCharacter(missing, 0x1F600);
    NoteMissingCharacter(missing, 0x10380);
    EXPECT_EQ(MissingCharactersText(missing), "3 characters had no font (U+1F600 U+10380)");
    for (char32_t ch : {U'\U00010381', U'\U00010382', U'\U00010381'}) {
        NoteMissingCharacter(missing, ch);
    }
    EXPECT_EQ(MissingCharactersText(missing),
              "6 characters had no font (U+1F600 U+10380 U+10381 ...)");
}

}  // namespace

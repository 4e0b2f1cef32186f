// The arithmetic of PDF pages, free of fonts and files: sheet sizes, the font size a document
// gets, and how a line of UTF-8 text becomes grid cells and rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A sheet in PDF points (1/72 inch), portrait.
struct SheetSize {
    double widthPt = 0;
    double heightPt = 0;
};

inline constexpr SheetSize kSheetA4{595.276, 841.89};
inline constexpr SheetSize kSheetLetter{612, 792};

// a4, letter, legal or a5 (any case); false for another name.
bool SheetSizeByName(std::string_view name, SheetSize& sheet);
// Letter for the locale paper of 216 x 279 mm (or its landscape), A4 for anything else.
SheetSize SheetForPaperMillimetres(int widthMm, int heightMm);
// From a locale name such as "en_US.UTF-8": Letter for the territories that use it, else A4.
SheetSize SheetForLocaleName(std::string_view locale);
// The paper of the user's LC_PAPER (LC_ALL, LC_PAPER, LANG): the locale's own paper size when it
// is installed, else guessed from its name.
SheetSize LocalePaperSheet();

// Font metrics as fractions of the font size: a cell's width and a row's height.
struct CellMetrics {
    double advance = 0.6;
    double lineHeight = 1.2;
};

inline constexpr double kPdfMinFontSize = 7;
inline constexpr double kPdfMaxFontSize = 12;

// The font size for a document: its page's rows fit the height and its widest line the width,
// the width giving way below kPdfMinFontSize (the line then wraps) and the size capped at
// kPdfMaxFontSize. The rows always fit, however small that makes the size.
double ChoosePdfFontSize(double usableWidthPt, double usableHeightPt, int rows, int widestColumns,
                         CellMetrics metrics);
// Whole cells and rows that fit at a font size (at least 1 each).
int PdfGridColumns(double usableWidthPt, double fontSize, CellMetrics metrics);
int PdfGridRows(double usableHeightPt, double fontSize, CellMetrics metrics);

enum PdfCellStyle : uint8_t {
    kCellBold = 1,       // overstruck with itself
    kCellUnderline = 2,  // overstruck with an underscore
    kCellMarks = 4,      // combining marks follow the character
};

// One character on the grid: what it takes of the line's bytes (marks included), its columns.
struct PdfCell {
    char32_t ch = 0;
    uint32_t textStart = 0;
    uint16_t textLength = 0;
    uint8_t columns = 1;
    uint8_t style = 0;
};

// Appends the cells of one line. Combining marks join the character before them; a backspace
// overstrikes the cell before it (X BS X bold, _ BS X and X BS _ underlined, anything else the
// later character); control characters are cells of their code-page-437 glyphs, as on screen.
void SplitIntoCells(std::string_view utf8, std::vector<PdfCell>& cells);

// Columns a line takes on the grid, overstrike and marks counted as drawn: what the scan gives
// BeginPdfDocument as a document's widest line.
int PdfLineColumns(std::string_view utf8);

// A row of the grid: cells [firstCell, endCell) of a line; a continuation row starts with the
// wrap mark in its first column.
struct PdfRow {
    uint32_t firstCell = 0;
    uint32_t endCell = 0;
    bool continuation = false;
};

// Appends the rows of the cells [first, end) at `columns` cells a row: one row for an empty line,
// a double-width character never split, continuation rows one column shorter for the mark.
void WrapCells(const std::vector<PdfCell>& cells, uint32_t first, uint32_t end, int columns,
               std::vector<PdfRow>& rows);

// "3 characters had no font (U+1F600 U+10380 ...)": the count and the first code points.
struct MissingCharacters {
    long count = 0;
    std::vector<char32_t> first;  // distinct, in order of appearance, at most kMissingShown
    bool moreKinds = false;       // further distinct characters beyond `first`
};
inline constexpr std::size_t kMissingShown = 3;
void NoteMissingCharacter(MissingCharacters& missing, char32_t ch);
std::string MissingCharactersText(const MissingCharacters& missing);

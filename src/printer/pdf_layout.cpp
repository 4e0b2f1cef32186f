// Sheet sizes, font size and the grid cells of a line, for the PDF pages.
#include "printer/pdf_layout.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/kit/cp437.h"
#include "platform/kit/unicode.h"

// The length check comes first because strncasecmp compares only name.size() bytes: without it "a"
// would match "a4" and "a45" would not be ruled out. On a match `sheet` is overwritten. On false
// it is left untouched, so a caller that ignores the result keeps whatever sheet it already held.
bool SheetSizeByName(std::string_view name, SheetSize& sheet) {
    static const struct {
        const char* name;
        SheetSize size;
    } kSheets[] = {
        {"a4", kSheetA4},
        {"letter", kSheetLetter},
        {"legal", {612, 1008}},
        {"a5", {419.528, 595.276}},
    };
    for (const auto& known : kSheets) {
        if (name.size() == std::char_traits<char>::length(known.name) &&
            strncasecmp(name.data(), known.name, name.size()) == 0) {
            sheet = known.size;
            return true;
        }
    }
    return false;
}

// The sides are sorted first, so 279 x 216 is Letter too. Only exactly 216 by 279 mm gives Letter.
// For example, 210 x 297 and every other size, including zero from an unreadable locale, give A4.
SheetSize SheetForPaperMillimetres(int widthMm, int heightMm) {
    int shorter = std::min(widthMm, heightMm), longer = std::max(widthMm, heightMm);
    return shorter == 216 && longer == 279 ? kSheetLetter : kSheetA4;
}

SheetSize SheetForLocaleName(std::string_view locale) {
    // The territories whose locales glibc gives Letter paper.
    static const char* const kLetterTerritories[] = {"US", "CA", "MX", "PH", "CL", "CO", "CR", "GT",
                                                     "NI", "PA", "PR", "SV", "VE", "DO", "BZ"};
    // The territory is the two characters after the first underscore: "en_US.UTF-8" gives "US" and
    // Letter, "de_DE" gives "DE" and A4.
    std::size_t underscore = locale.find('_');
    // Names with no underscore ("C", "POSIX") or fewer than two characters after it ("en_U") give
    // A4. The match is case-sensitive, so "en_us" also gives A4.
    if (underscore == std::string_view::npos || locale.size() < underscore + 3) return kSheetA4;
    std::string_view territory = locale.substr(underscore + 1, 2);
    for (const char* letter : kLetterTerritories) {
        if (territory == letter) return kSheetLetter;
    }
    return kSheetA4;
}

SheetSize LocalePaperSheet() {
    // Only the paper category is built from the environment. newlocale returns null when that
    // locale is not installed, and then the variables' names are read instead.
    if (locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
        // glibc returns these two numbers in place of the string pointer.
        union {
            const char* string;
            unsigned int word;
        } width{}, height{};
        width.string = nl_langinfo_l(_NL_PAPER_WIDTH, paper);
        height.string = nl_langinfo_l(_NL_PAPER_HEIGHT, paper);
        // Both numbers are already copied into the unions, so the locale can be freed before they
        // are used.
        freelocale(paper);
        return SheetForPaperMillimetres(static_cast<int>(width.word),
                                        static_cast<int>(height.word));
    }
    // LC_ALL wins over LC_PAPER, which wins over LANG. The first one that is set and non-empty
    // decides, even when its name carries no territory.
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return SheetForLocaleName(value);
    }
    return kSheetA4;
}

double ChoosePdfFontSize(double usableWidthPt, double usableHeightPt, int rows, int widestColumns,
                         CellMetrics metrics) {
    // std::max keeps zero rows or columns from dividing by zero. Example: 770 pt high, 66 rows,
    // line height 1.2 gives 770 / 79.2 = 9.72.
    double byHeight = usableHeightPt / (std::max(rows, 1) * metrics.lineHeight);
    double byWidth = usableWidthPt / (std::max(widestColumns, 1) * metrics.advance);
    // Continuing the example: 523 pt wide, 80 columns at advance 0.6 gives 10.9, so the result is
    // min(9.72, 12, 10.9) = 9.72. At 132 columns the width would give 6.6, which is raised to 7 so
    // the lines wrap instead.
    return std::min({byHeight, kPdfMaxFontSize, std::max(byWidth, kPdfMinFontSize)});
}

// Example: 523 / (9.72 * 0.6) = 89.7, so 89 columns. A width of exactly 80 cells may compute as
// 79.9999 and still yields 80.
int PdfGridColumns(double usableWidthPt, double fontSize, CellMetrics metrics) {
    // The small allowance keeps a width that is an exact multiple from losing a column to
    // rounding.
    return std::max(1, static_cast<int>(usableWidthPt / (fontSize * metrics.advance) + 1e-6));
}

int PdfGridRows(double usableHeightPt, double fontSize, CellMetrics metrics) {
    return std::max(1, static_cast<int>(usableHeightPt / (fontSize * metrics.lineHeight) + 1e-6));
}

void SplitIntoCells(std::string_view utf8, std::vector<PdfCell>& cells) {
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    // Cells of earlier lines may already be in the vector. lineStart keeps overstrike and
    // combining marks from reaching back into a previous line's last cell.
    std::size_t lineStart = cells.size();
    for (const char* p = begin; p < end;) {
        auto byte = static_cast<uint8_t>(*p);
        if (byte >= 0x20 && byte < 0x7F) {
            // Plain ASCII, the bulk of every document.
            PdfCell cell;
            cell.ch = byte;
            cell.textStart = static_cast<uint32_t>(p - begin);
            cell.textLength = 1;
            cells.push_back(cell);
            ++p;
            continue;
        }
        // DecodeUtf8 reports the bytes it consumed in `step`. Control codes, backspace among them,
        // arrive here because they are below 0x20.
        int step = 1;
        char32_t ch = DecodeUtf8(p, end, step);
        uint32_t start = static_cast<uint32_t>(p - begin);
        p += step;
        if (ch == 8) {
            // Overstrike: the next character lands on the cell before.
            if (cells.size() == lineStart || p >= end) continue;
            int nextStep = 1;
            char32_t next = DecodeUtf8(p, end, nextStep);
            // In BS BS the first backspace is skipped alone. The second one, read on the next
            // pass, does the overstrike.
            if (next == 8) continue;
            if (next < 0x20 || next == 0x7F) next = kCp437ToUnicode[next];
            PdfCell& prev = cells.back();
            if (next == prev.ch) {
                prev.style |= kCellBold;
            } else if (next == U'_') {
                prev.style |= kCellUnderline;
            } else {
                // "_ BS X" leaves X underlined. Any other pair puts the later character in the
                // cell, with its bytes and its width. Any marks are cleared, because they belonged
                // to the replaced character.
                if (prev.ch == U'_') prev.style |= kCellUnderline;
                prev.ch = next;
                prev.textStart = static_cast<uint32_t>(p - begin);
                prev.textLength = static_cast<uint16_t>(nextStep);
                prev.columns = static_cast<uint8_t>(std::max(CharColumns(next), 1));
                prev.style &= static_cast<uint8_t>(~kCellMarks);
            }
            // Skips past the overstriking character so it does not also become a cell of its own.
            p += nextStep;
            continue;
        }
        if (ch < 0x20 || ch == 0x7F) ch = kCp437ToUnicode[ch];
        int columns = CharColumns(ch);
        // A zero-width character widens the byte span of the cell before it. For "e" at byte 0
        // followed by a two-byte mark at byte 1, the cell becomes textStart 0 with textLength 3. A
        // mark at the start of a line becomes a one-column cell instead.
        if (columns == 0 && cells.size() > lineStart) {
            PdfCell& base = cells.back();
            base.style |= kCellMarks;
            base.textLength =
                static_cast<uint16_t>(start + static_cast<uint32_t>(step) - base.textStart);
            continue;
        }
        PdfCell cell;
        cell.ch = ch;
        cell.textStart = start;
        cell.textLength = static_cast<uint16_t>(step);
        cell.columns = static_cast<uint8_t>(std::max(columns, 1));
        cells.push_back(cell);
    }
}

int PdfLineColumns(std::string_view utf8) {
    // Reused across calls: the scan asks once for every line of a document.
    thread_local std::vector<PdfCell> cells;
    cells.clear();
    SplitIntoCells(utf8, cells);
    int columns = 0;
    for (const PdfCell& cell : cells) columns += cell.columns;
    return columns;
}

void WrapCells(const std::vector<PdfCell>& cells, uint32_t first, uint32_t end, int columns,
               std::vector<PdfRow>& rows) {
    // Room for the wrap mark and one double-width character on every continuation row.
    columns = std::max(columns, 3);
    // The row starts empty, so an empty range (first == end) still pushes one row with firstCell
    // == endCell.
    PdfRow row{first, first, false};
    int used = 0;
    for (uint32_t i = first; i < end; ++i) {
        int room = row.continuation ? columns - 1 : columns;
        // Breaking only a row that already holds a cell means a cell wider than the room still
        // goes somewhere. Example at 10 columns: 25 single cells become rows of 10, 9 and 6. A
        // double-width cell arriving at 9 used moves whole to the next row.
        if (used + cells[i].columns > room && row.endCell > row.firstCell) {
            rows.push_back(row);
            row = PdfRow{i, i, true};
            used = 0;
        }
        used += cells[i].columns;
        row.endCell = i + 1;
    }
    rows.push_back(row);
}

void NoteMissingCharacter(MissingCharacters& missing, char32_t ch) {
    // `count` counts every occurrence, repeats included. Example: A B A C D gives count 5, first
    // {A, B, C}, and moreKinds set by D.
    ++missing.count;
    if (std::find(missing.first.begin(), missing.first.end(), ch) != missing.first.end()) return;
    if (missing.first.size() < kMissingShown) {
        missing.first.push_back(ch);
    } else {
        missing.moreKinds = true;
    }
}

std::string MissingCharactersText(const MissingCharacters& missing) {
    std::string text =
        std::to_string(missing.count) +
        (missing.count == 1 ? " character had no font (" : " characters had no font (");
    for (std::size_t i = 0; i < missing.first.size(); ++i) {
        char code[16];
        // %04X pads to four hex digits. Longer code points print in full, as in U+1F600.
        std::snprintf(code, sizeof code, "%sU+%04X", i == 0 ? "" : " ",
                      static_cast<unsigned>(missing.first[i]));
        text += code;
    }
    if (missing.moreKinds) text += " ...";
    return text + ")";
}

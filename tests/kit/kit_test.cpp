// Window kit on the grid: frames, titles, dividers, stacking, direct writes and console output.
#include "platform/kit/kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/kit/cp437.h"
#include "platform/kit/unicode.h"
#include "support/fakes.h"

namespace {

// Collects every message the kit passes to its fatal handler; SetUp clears it and installs
// RecordFatal, so each test counts only the fatal calls it caused itself.
std::vector<std::string> g_fatalMessages;
void RecordFatal(std::string_view message) {
    g_fatalMessages.emplace_back(message);
}

// Counts what the kit tells the terminal side.
struct CountingAdapter : DisplayAdapter {
    // Each counter only goes up, so a test can read how many starts, changes and bells the kit
    // reported since the adapter was set.
    int starts = 0, changes = 0, bells = 0;
    void Start() override { ++starts; }
    void Changed() override { ++changes; }
    void Bell() override { ++bells; }
};

// A block of the grid as UTF-8 lines, as the user sees it.
std::string Picture(int top, int left, int rows, int cols) {
    // Rows are joined by '\n' with none after the last. Cells holding kWideTail are skipped, so a
    // wide character that fills two cells shows once, as the user would read it.
    std::string out;
    for (int r = top; r < top + rows; ++r) {
        if (r > top) out += '\n';
        for (int c = left; c < left + cols; ++c) {
            if (ScreenCell(r, c).ch != kWideTail) AppendUtf8(out, ScreenCell(r, c).ch);
        }
    }
    return out;
}

// Rows and columns are 1-based up to kScreenRows by kScreenCols, in row order. Two calls can be
// compared to prove the whole screen unchanged.
std::vector<Cell> Grid() {
    std::vector<Cell> cells;
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenCols; ++c) cells.push_back(ScreenCell(r, c));
    }
    return cells;
}

// Adapters in the tests are locals, so TearDown removes the adapter and the handler before
// ResetKit; otherwise a later test could reach a pointer to a finished test's object.
class KitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetKit();
        SetDisplayAdapter(nullptr);
        g_fatalMessages.clear();
        SetKitFatalHandler(RecordFatal);
    }
    void TearDown() override {
        SetDisplayAdapter(nullptr);
        SetKitFatalHandler(nullptr);
        ResetKit();
    }
};

// InitWindowing must blank every cell in attribute 31, including the earlier "left over" text and
// the far corner (25, 80), and call Start exactly once.
TEST_F(KitTest, InitWindowingClearsInTheAttributeAndStartsTheAdapter) {
    CountingAdapter adapter;
    SetDisplayAdapter(&adapter);
    ScreenWrite(5, 5, 79, "left over");
    InitWindowing(31, 1);
    EXPECT_EQ(adapter.starts, 1);
    EXPECT_EQ(ScreenCell(5, 5), (Cell{' ', 31}));
    EXPECT_EQ(ScreenCell(25, 80), (Cell{' ', 31}));
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_TRUE(CursorVisible());
}

// Style 1 draws its frame in blanks. A 3-by-5 window at (3, 4) covers rows 3-5 and columns 4-8, so
// its inside is row 4, columns 5-7, and its cursor starts at (4, 5).
TEST_F(KitTest, FrameStylesDrawTheirLinesAndClearTheInside) {
    struct Case {
        int style;
        const char* picture;
    };
    const Case cases[] = {
        {1, "     \n     \n     "}, {2, "┌───┐\n│   │\n└───┘"}, {3, "╔═══╗\n║   ║\n╚═══╝"},
        {4, "╒═══╕\n│   │\n╘═══╛"}, {5, "╓───╖\n║   ║\n╙───╜"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ResetKit();
        ScreenFill(1, 1, 25, 80, 7, 'x');
        OpenWindow(3, 4, 3, 5, 31, 10, c.style, 6);
        EXPECT_EQ(Picture(3, 4, 3, 5), c.picture);
        EXPECT_EQ(ScreenCell(3, 4).attr, 10);  // frame
        EXPECT_EQ(ScreenCell(4, 8).attr, 10);  // right side
        EXPECT_EQ(ScreenCell(4, 5).attr, 31);  // inside
        EXPECT_EQ(ScreenCell(3, 3).ch, 'x');   // outside untouched
        EXPECT_EQ(ScreenCell(6, 4).ch, 'x');
        EXPECT_EQ(CursorRow(), 4);  // window cursor at inside (1,1)
        EXPECT_EQ(CursorCol(), 5);
    }
}

// Row 2 plus 4 rows less 1 gives the bottom frame on row 5. Centring rounds down: "AB" in 18 cells
// leaves (18-2)/2 = 8 dashes before it, and "ABC" under the literal 3 leaves (18-3)/2 = 7. The
// attribute check counts every cell that is not '─' or a corner as title, which holds because no
// title here contains '─'.
TEST_F(KitTest, TitlesAreJustifiedCutAndColoured) {
    struct Case {
        int edge, justification, attr;
        const char* text;
        const char* line;
    };
    // A 20-column window: inside 18 wide, titles cut to 16.
    const Case cases[] = {
        {kEdgeTop, kJustifyLeft, 79, "AB", "┌─AB───────────────┐"},
        {kEdgeTop, kJustifyRight, 79, "AB", "┌───────────────AB─┐"},
        {kEdgeTop, kJustifyCentre, 79, "AB", "┌────────AB────────┐"},
        {kEdgeBottom, 3, 79, "ABC", "└───────ABC────────┘"},
        {kEdgeTop, kJustifyLeft, 79, "0123456789abcdefXYZ", "┌─0123456789abcdef─┐"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetKit();
        OpenWindow(2, 1, 4, 20, 7, 3, 2, 6);
        SetWindowTitle(c.edge, c.justification, c.attr, c.text);
        int row = c.edge == kEdgeTop ? 2 : 5;
        EXPECT_EQ(Picture(row, 1, 1, 20), c.line);
        for (int col = 1; col <= 20; ++col) {
            bool inTitle = ScreenCell(row, col).ch != U'─' && col > 1 && col < 20;
            EXPECT_EQ(ScreenCell(row, col).attr, inTitle ? 79 : 3) << "column " << col;
        }
    }
}

// Byte 0xCD is drawn as ═, so the fill makes columns 5-6 look like frame but coloured 112. With
// attribute -1 each title character keeps the colour already under it: 'D' at column 3 keeps 3,
// 'r' at column 5 keeps 112. Clearing redraws the whole line in the frame's own attribute 3.
TEST_F(KitTest, TitleWithNegativeAttributeKeepsTheFrameColoursAndClearingErasesIt) {
    OpenWindow(2, 1, 4, 20, 7, 3, 4, 6);
    ScreenFill(2, 5, 1, 2, 112, '\xCD');  // a frame line whose colours differ along it
    SetWindowTitle(kEdgeTop, kJustifyLeft, -1, "Dir");
    EXPECT_EQ(Picture(2, 1, 1, 8), "╒═Dir═══");
    EXPECT_EQ(ScreenCell(2, 3).attr, 3);
    EXPECT_EQ(ScreenCell(2, 5).attr, 112);
    WindowClearFrameLine(kEdgeTop);
    EXPECT_EQ(Picture(2, 1, 1, 20), "╒══════════════════╕");
    EXPECT_EQ(ScreenCell(2, 5).attr, 3);
}

// The joint takes the divider's horizontal line and the frame's vertical sides: frame 2 (single
// sides) with divider 3 (double lines) gives ╞════╡. Style 1 draws a blank line between the
// frame's sides.
TEST_F(KitTest, DividersJoinTheFrame) {
    struct Case {
        int frame, divider;  // divider 0: the frame's own style
        const char* line;
    };
    const Case cases[] = {
        {4, 2, "├────┤"}, {3, 5, "╟────╢"}, {4, 0, "╞════╡"}, {2, 0, "├────┤"},
        {5, 0, "╟────╢"}, {3, 0, "╠════╣"}, {2, 3, "╞════╡"}, {3, 1, "║    ║"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetKit();
        OpenWindow(2, 1, 6, 6, 15, 3, c.frame, 1);
        if (c.divider) SetFrameStyle(c.divider);
        WindowDivider(2);
        EXPECT_EQ(Picture(4, 1, 1, 6), c.line);  // screen row = top + 2
        EXPECT_EQ(ScreenCell(4, 3).attr, 3);
        EXPECT_EQ(Picture(3, 1, 1, 1), Picture(5, 1, 1, 1));  // neighbours keep the side
    }
}

// The two windows opened before the snapshot stay open throughout. The snapshot holds the whole
// grid, the cursor position and the hidden cursor of the second window. The styles set later
// differ (plain, then grow with a hidden cursor), so any state they leave behind would show up
// against it.
TEST_F(KitTest, ClosingWindowsRestoresExactlyWhatLayBeneath) {
    InitWindowing(7, 1);
    ScreenWrite(1, 1, 15, "Banner line");
    OpenWindow(2, 1, 10, 80, 15, 3, 4, 1);
    WindowWrite(1, 1, "status");
    SetWindowStyle(kStyleHideCursor);
    OpenWindow(12, 1, 12, 80, 7, 3, 4, 2);
    WindowGoto(3, 4);
    const std::vector<Cell> before = Grid();
    const int row = CursorRow(), col = CursorCol();
    const bool visible = CursorVisible();
    EXPECT_FALSE(visible);

    SetWindowStyle(kStylePlain);
    OpenWindow(8, 10, 6, 40, 79, 15, 2, 6);
    WindowWrite(1, 1, "Are you sure ?");
    EXPECT_TRUE(CursorVisible());
    SetWindowStyle(kStyleGrow | kStyleHideCursor);
    OpenWindow(10, 30, 8, 30, 30, 15, 3, 3);
    EXPECT_EQ(OpenWindowCount(), 4);
    CloseWindow();
    // Closing the fourth window must bring back the third window's top frame over its full width,
    // where the fourth window had covered it.
    EXPECT_EQ(Picture(8, 10, 1, 40), "┌──────────────────────────────────────┐");
    CloseWindow();

    EXPECT_EQ(Grid(), before) << ScreenDump();
    EXPECT_EQ(CursorRow(), row);
    EXPECT_EQ(CursorCol(), col);
    EXPECT_EQ(CursorVisible(), visible);
    EXPECT_EQ(OpenWindowCount(), 2);
    // After two closes nothing is counted; the third close leaves the count at zero and the banner
    // row in place.
    CloseWindow();
    CloseWindow();
    CloseWindow();  // the base window stays
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_EQ(Picture(1, 1, 2, 11), "Banner line\n           ");
}

// The plain opening is recorded on a fresh kit first, so the grown window can be compared cell for
// cell. At least three Changed calls show the kit reporting steps between the first and the final
// frame.
TEST_F(KitTest, GrowingWindowEndsAsAPlainOneAndShowsItsSteps) {
    OpenWindow(5, 5, 10, 30, 31, 14, 3, 6);
    WindowWrite(1, 1, "x");
    const std::vector<Cell> plain = Grid();
    ResetKit();
    CountingAdapter adapter;
    SetDisplayAdapter(&adapter);
    SetWindowStyle(kStyleGrow);
    OpenWindow(5, 5, 10, 30, 31, 14, 3, 6);
    WindowWrite(1, 1, "x");
    EXPECT_EQ(Grid(), plain);
    EXPECT_GE(adapter.changes, 3);
}

// Twenty windows are accepted. The 21st only reports once through the handler and is not counted.
// Once all are closed, every cell must be a blank, since ScreenDump then has nothing but spaces
// and newlines.
TEST_F(KitTest, TooManyWindowsCallsTheFatalHandler) {
    for (int i = 0; i < 20; ++i) OpenWindow(1 + i, 1 + i, 3, 10, 7, 7, 2, 6);
    EXPECT_TRUE(g_fatalMessages.empty());
    OpenWindow(1, 1, 3, 10, 7, 7, 2, 6);
    ASSERT_EQ(g_fatalMessages.size(), 1u);
    EXPECT_EQ(OpenWindowCount(), 20);
    while (OpenWindowCount() > 0) CloseWindow();
    EXPECT_EQ(ScreenDump().find_first_not_of(" \n"), std::string::npos) << ScreenDump();
}

// Cells outside rows 1-25 and columns 1-80 are dropped one by one: "abcdef" from column -2 puts
// 'd' in column 1, and "xyz-overflow" from column 78 keeps "xyz". The four-cell buffer matches the
// 2-by-2 corner that is saved and restored.
TEST_F(KitTest, WritesOutsideTheScreenAreClipped) {
    ScreenWrite(0, 1, 7, "above");
    ScreenWrite(26, 1, 7, "below");
    ScreenWrite(3, -2, 14, "abcdef");
    ScreenWrite(4, 78, 14, "xyz-overflow");
    ScreenFill(24, 79, 5, 5, 79, '#');
    std::vector<Cell> corner(4);
    SaveScreenArea(25, 80, 2, 2, corner.data());
    RestoreScreenArea(25, 80, 2, 2, corner.data());
    // A cut window draws its frame on the cut edges: the bottom frame on row 25 and the right side
    // on column 80. That leaves an inside nine columns wide, hence "012345678".
    OpenWindow(20, 70, 10, 20, 7, 7, 2, 6);  // cut to rows 20-25, columns 70-80
    WindowWrite(1, 1, "0123456789ABCDEF");   // cut at the inside's right edge
    EXPECT_EQ(Picture(3, 1, 1, 3), "def");
    EXPECT_EQ(Picture(4, 78, 1, 3), "xyz");
    EXPECT_EQ(Picture(20, 70, 1, 11), "┌─────────┐");
    EXPECT_EQ(Picture(21, 70, 1, 11), "│012345678│");
    EXPECT_EQ(Picture(25, 70, 1, 11), "└─────────┘");
    EXPECT_TRUE(g_fatalMessages.empty());
    OpenWindow(25, 80, 3, 3, 7, 7, 2, 6);  // no room for a frame
    EXPECT_EQ(g_fatalMessages.size(), 1u);
}

// A window needs at least one inside row and one inside column once it is cut to the screen and
// its frame is taken off; otherwise it is refused through the handler and not counted.
TEST_F(KitTest, AWindowWithoutAnInsideIsRefused) {
    const struct {
        int row, col, rows, cols;
    } cases[] = {
        {5, 5, 2, 20},   // frame rows only
        {5, 5, 10, 2},   // frame columns only
        {24, 5, 5, 20},  // cut at the bottom to two rows
        {5, 79, 5, 20},  // cut at the right to two columns
        {5, 5, 1, 1},
    };
    for (const auto& c : cases) {
        g_fatalMessages.clear();
        OpenWindow(c.row, c.col, c.rows, c.cols, 7, 7, 2, 6);
        EXPECT_EQ(g_fatalMessages.size(), 1u)
            << c.row << "," << c.col << " " << c.rows << "x" << c.cols;
        EXPECT_EQ(OpenWindowCount(), 0) << c.row << "," << c.col << " " << c.rows << "x" << c.cols;
    }
    // A 3-by-3 window at (5, 5) has its one inside cell at (6, 6), so only 'x' of "xyz" shows.
    OpenWindow(5, 5, 3, 3, 7, 7, 2, 6);  // one inside cell is enough
    WindowWrite(1, 1, "xyz");
    EXPECT_EQ(Picture(6, 6, 1, 1), "x");
    EXPECT_EQ(OpenWindowCount(), 1);
}

// The start column is left + floor((width - length) / 2). For example, 80 columns with 12
// characters gives 1 + 34 = 35. With the text wider than the range the start is rounded down, not
// toward zero: width 1 with "abcd" gives 5 + floor(-1.5) = 3, and width 2 with "abcde" gives -1.
// Columns below 1 are clipped.
TEST_F(KitTest, ScreenWriteCenteredStartsAtTheRoundedDownMiddle) {
    struct Case {
        int left, right;
        const char* text;
        int start;
    };
    const Case cases[] = {
        {1, 80, "Quillon v4.0", 35}, {1, 80, "abc", 39},  {10, 11, "ab", 10},
        {5, 5, "abcd", 3},           {1, 2, "abcde", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetKit();
        ScreenFill(1, 1, 1, 80, 2, '.');
        ScreenWriteCentered(1, c.left, c.right, 15, c.text);
        std::string expected(80, '.');
        int len = static_cast<int>(std::string_view(c.text).size());
        // This builds the expected row from the text's on-screen characters only, so a start left
        // of column 1 drops the leading characters.
        for (int i = 0; i < len; ++i) {
            int col = c.start + i;
            if (col >= 1 && col <= 80) expected[col - 1] = c.text[i];
        }
        EXPECT_EQ(Picture(1, 1, 1, 80), expected);
        int firstCol = c.start < 1 ? 1 : c.start;
        EXPECT_EQ(ScreenCell(1, firstCol).attr, 15);
        if (c.start > 1) {
            EXPECT_EQ(ScreenCell(1, c.start - 1).attr, 2);
        }
    }
}

// The window's inside starts at (7, 9), so inside column 2 is screen column 10. The 21-character
// label then ends at column 30, and ScreenWriteNext continues at column 31 in its own attribute
// 14.
TEST_F(KitTest, DirectWritesContinueAndTheCursorFollowsTheLastWrite) {
    OpenWindow(6, 8, 12, 64, 7, 10, 2, 6);
    WindowWrite(1, 2, "Configuration File : ");
    ScreenWriteNext(14, "QSCONFIG.CFG");
    EXPECT_EQ(Picture(7, 10, 1, 33), "Configuration File : QSCONFIG.CFG");
    EXPECT_EQ(ScreenCell(7, 30).attr, 7);
    EXPECT_EQ(ScreenCell(7, 31).attr, 14);

    // The 24 characters from column 30 end at 53, and WindowCursorRestore places the cursor just
    // after them, at (20, 54).
    ScreenWrite(20, 30, 31, "Choose letter for help: ");
    WindowCursorRestore();
    EXPECT_EQ(CursorRow(), 20);
    EXPECT_EQ(CursorCol(), 54);

    // A negative attribute writes characters only.
    ScreenWrite(7, 31, -1, "XY");
    EXPECT_EQ(ScreenCell(7, 31), (Cell{'X', 14}));
    EXPECT_EQ(ScreenCell(7, 30).attr, 7);
    // ScreenWriteNext continues after "XY" at column 33, and with -1 it keeps the 14 already
    // there.
    ScreenWriteNext(-1, "Z");
    EXPECT_EQ(ScreenCell(7, 33), (Cell{'Z', 14}));
}

// ScrollUp moves the inside lines up and blanks the bottom one in the inside attribute 31.
// Centring "mid" in the 10-wide inside leaves (10-3)/2 = 3 blanks. Inside (2, 5) is screen (3, 6).
TEST_F(KitTest, WindowLinesClearCentreAndScroll) {
    OpenWindow(1, 1, 5, 12, 31, 3, 2, 6);  // inside rows 2-4, columns 2-11
    WindowWrite(1, 1, "one");
    WindowWrite(2, 1, "two");
    WindowWrite(3, 1, "three");
    WindowScrollUp();
    EXPECT_EQ(Picture(2, 2, 3, 10), "two       \nthree     \n          ");
    EXPECT_EQ(ScreenCell(4, 2).attr, 31);
    WindowWriteCentered(3, "mid");
    EXPECT_EQ(Picture(4, 2, 1, 10), "   mid    ");
    WindowClearLine(1);
    EXPECT_EQ(Picture(2, 2, 1, 10), "          ");
    WindowGoto(2, 5);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(CursorCol(), 6);
    WindowClear();
    EXPECT_EQ(Picture(2, 2, 3, 10), "          \n          \n          ");
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorCol(), 2);
    EXPECT_EQ(Picture(1, 1, 1, 12), "┌──────────┐");  // the frame stays
}

// The inside is rows 13-15 and columns 2-79. After "xy", the backspace moves back over 'y' and 'Z'
// overwrites it, leaving the cursor at column 4.
TEST_F(KitTest, ConsoleOutputWrapsScrollsAndActsOnControlCodes) {
    CountingAdapter adapter;
    SetDisplayAdapter(&adapter);
    OpenWindow(12, 1, 5, 80, 7, 3, 4, 2);  // inside rows 13-15, 78 wide
    const std::string full(78, 'a');
    ConsoleWriteLine(full);  // fills the row; the wrap and CR LF leave an empty row
    ConsoleWrite("xy\x08Z");
    EXPECT_EQ(Picture(13, 2, 1, 78), full);
    EXPECT_EQ(Picture(14, 2, 1, 3), "   ");
    EXPECT_EQ(Picture(15, 2, 1, 3), "xZ ");
    EXPECT_EQ(CursorRow(), 15);
    EXPECT_EQ(CursorCol(), 4);

    // 'q' and ☺ overwrite "xZ" on row 15. The LF on the bottom row then scrolls it up to row 14,
    // and the cursor keeps its column, 4.
    ConsoleWrite("\rq\a\x01\n");  // CR to column 1, BEL rings, 1 shows as its glyph, LF scrolls
    EXPECT_EQ(adapter.bells, 1);
    EXPECT_EQ(Picture(14, 2, 1, 3), "q☺ ");
    EXPECT_EQ(Picture(15, 2, 1, 3), "   ");
    EXPECT_EQ(Picture(13, 1, 1, 2), "│ ");  // the frame stays while the inside scrolls
    EXPECT_EQ(CursorRow(), 15);
    EXPECT_EQ(CursorCol(), 4);
    ConsoleWrite("\x08\x08\x08\x08\x08");  // backspace stops at the left edge, erases nothing
    EXPECT_EQ(CursorCol(), 2);
    EXPECT_EQ(ScreenCell(14, 2).ch, 'q');
}

// The viewing window as a plain grid that every operation changes at once, cell by cell: what
// the kit's grid must show whenever it is read.
struct PlainWindow {
    static constexpr int kTop = 13, kLeft = 2, kRows = 10, kCols = 78;
    Cell cells[kRows][kCols];
    int row = kTop, col = kLeft;  // the cursor, on screen

    void Scroll() {
        // Each row is copied over the one above, and the last row is blanked in attribute 7, as a
        // kit scroll must leave it.
        for (int r = 1; r < kRows; ++r) std::copy(cells[r], cells[r] + kCols, cells[r - 1]);
        std::fill(cells[kRows - 1], cells[kRows - 1] + kCols, Cell{U' ', 7});
    }
    void NewLine() {
        if (row < kTop + kRows - 1) {
            ++row;
        } else {
            Scroll();
        }
    }
    void Write(std::string_view text) {
        // The cursor is first brought to the nearest inside cell so the cell index below stays in
        // range.
        row = std::clamp(row, kTop, kTop + kRows - 1);
        col = std::clamp(col, kLeft, kLeft + kCols - 1);
        for (char ch : text) {
            auto b = static_cast<uint8_t>(ch);
            // BEL leaves no cell. BS never moves left of the inside. CR returns to the left edge.
            // LF moves down without changing the column. Every other byte, including 9, 12 and 1,
            // is drawn as its code page 437 glyph.
            if (b == 7) continue;
            if (b == 8) {
                if (col > kLeft) --col;
            } else if (b == 13) {
                col = kLeft;
            } else if (b == 10) {
                NewLine();
            } else {
                cells[row - kTop][col - kLeft] = Cell{kCp437ToUnicode[b], 7};
                // Filling the last column wraps at once, as in the console test where 78
                // characters leave the cursor on the next row.
                if (++col == kLeft + kCols) {
                    col = kLeft;
                    NewLine();
                }
            }
        }
    }
    void Put(int r, int c, uint8_t attr, std::string_view text) {
        for (char ch : text) {
            // A cell off the inside is skipped, but the column still moves on, so the rest of the
            // text lands where the kit would put it.
            if (r >= kTop && r < kTop + kRows && c >= kLeft && c < kLeft + kCols) {
                cells[r - kTop][c - kLeft] = Cell{kCp437ToUnicode[static_cast<uint8_t>(ch)], attr};
            }
            ++c;
        }
    }
};

std::string RandomText(std::mt19937& rng, int maxLength, bool controls) {
    // Without control codes, characters come from 32-254, so 0 and 255 never occur. With them,
    // about one character in twelve is one of these seven codes.
    static const char kControls[] = {7, 8, 10, 13, 12, 9, 1};
    std::string text(std::uniform_int_distribution<int>(0, maxLength)(rng), ' ');
    for (char& ch : text) {
        if (controls && rng() % 12 == 0) {
            ch = kControls[rng() % sizeof kControls];
        } else {
            ch = static_cast<char>(std::uniform_int_distribution<int>(32, 254)(rng));
        }
    }
    return text;
}

TEST_F(KitTest, ViewingWindowIsExactAtEveryReadWhateverRunsThroughIt) {
    // A fixed seed repeats the same 20000 steps each run, so a reported step number can be
    // replayed.
    std::mt19937 rng(16);
    OpenWindow(12, 1, 12, 80, 7, 3, 4, 2);
    PlainWindow plain;
    for (auto& row : plain.cells) std::fill(row, row + PlainWindow::kCols, Cell{U' ', 7});
    int reads = 0;
    for (int step = 0; step < 20000; ++step) {
        // Cases 0-4 each come one time in twenty; the print-loop line in the default branch comes
        // fifteen times in twenty.
        switch (rng() % 20) {
            case 0: {  // text over the window, as the "No longer outputing" bar is written
                int r = 13 + static_cast<int>(rng() % 10);
                int c = static_cast<int>(rng() % 80);
                std::string text = RandomText(rng, 30, false);
                ScreenWrite(r, c, 31, text);
                plain.Put(r, c, 31, text);
                break;
            }
            case 1:
                WindowScrollUp();
                plain.Scroll();
                break;
            case 2: {
                std::string text = RandomText(rng, 100, true);
                ConsoleWrite(text);
                plain.Write(text);
                break;
            }
            case 3: {  // a pop-up over the window and gone again: the window is as it was
                // The pop-up's inside starts at (11, 16), so inside (2, 2) is screen (12, 17).
                // Closing it must leave the viewing window exactly as modelled, since the model is
                // not touched.
                OpenWindow(10, 15, 10, 55, 11, 10, 2, 6);
                WindowWrite(2, 2, "A printer error has occurred.");
                if (rng() % 2 == 0) {
                    ASSERT_EQ(ScreenCell(12, 17).ch, 'A');
                }
                CloseWindow();
                break;
            }
            case 4:
                // The title goes on frame row 12, outside the compared inside, so the model stays
                // as it is; any change to the inside would fail the next read.
                SetWindowTitle(kEdgeTop, kJustifyRight, -1, RandomText(rng, 20, false));
                break;
            default: {  // the print loop's line
                std::string text = RandomText(rng, 77, rng() % 8 == 0);
                // Row 22 is the inside's bottom row, so each line ends in a scroll.
                // ConsoleWriteLine is modelled as the text followed by CR LF.
                SetCursorPos(22, 2);
                plain.row = 22;
                plain.col = 2;
                ConsoleWriteLine(text);
                plain.Write(text);
                plain.Write("\r\n");
                break;
            }
        }
        // About one step in seven is followed by a full read of all 780 inside cells and the
        // cursor. 20000 steps give some 2857 reads, which is why more than 2000 are expected.
        if (rng() % 7 != 0) continue;
        ++reads;
        for (int r = 0; r < PlainWindow::kRows; ++r) {
            for (int c = 0; c < PlainWindow::kCols; ++c) {
                ASSERT_EQ(ScreenCell(r + 13, c + 2), plain.cells[r][c])
                    << "step " << step << ", row " << r + 13 << ", column " << c + 2 << "\n"
                    << ScreenDump();
            }
        }
        // The kit's cursor is compared with the model's position brought to the nearest inside
        // cell, the same way Write treats it before writing.
        plain.row = std::clamp(plain.row, 13, 22);
        plain.col = std::clamp(plain.col, 2, 79);
        ASSERT_EQ(CursorRow(), plain.row) << "step " << step;
        ASSERT_EQ(CursorCol(), plain.col) << "step " << step;
    }
    EXPECT_GT(reads, 2000);
}

int g_deferredWrites = 0;
// This counts its calls, so the test can tell when the kit ran the deferred writer.
void WriteDeferredField() {
    ++g_deferredWrites;
    ScreenWrite(9, 13, 15, "42");
}

// Two marks before a read still give one call: the writer runs when the grid is read, not when it
// is marked.
TEST_F(KitTest, DeferredWritesReachTheGridBeforeItIsRead) {
    g_deferredWrites = 0;
    SetDeferredWriter(WriteDeferredField);
    MarkDeferredWrites();
    MarkDeferredWrites();
    EXPECT_EQ(g_deferredWrites, 0);
    EXPECT_EQ(ScreenCell(9, 13).ch, '4');
    EXPECT_EQ(g_deferredWrites, 1);
    // A window opening saves what lies beneath it with the write made.
    ScreenWrite(9, 13, 7, "  ");
    MarkDeferredWrites();
    // Opening a window runs the pending write before it saves the area beneath. Closing the window
    // therefore restores "42", not the blanks written just before the mark.
    OpenWindow(8, 10, 4, 20, 7, 7, 2, 6);
    EXPECT_EQ(g_deferredWrites, 2);
    CloseWindow();
    EXPECT_EQ(Picture(9, 13, 1, 2), "42");
    SetDeferredWriter(nullptr);
    MarkDeferredWrites();
    EXPECT_EQ(ScreenCell(9, 13).ch, '4');
}

// Each window carries the cursor visibility of the style in force when it opened. SetCursorMode
// overrides it while that window is on top. Closing the window returns to the hidden state of the
// first window, but the half-block shape stays.
TEST_F(KitTest, CursorVisibilityFollowsStyleAndMode) {
    SetWindowStyle(kStyleHideCursor);
    OpenWindow(2, 1, 10, 80, 15, 3, 4, 1);
    EXPECT_FALSE(CursorVisible());
    SetWindowStyle(kStylePlain);
    OpenWindow(16, 10, 3, 60, 79, 15, 2, 6);
    EXPECT_TRUE(CursorVisible());
    SetCursorMode(kCursorHidden);
    EXPECT_FALSE(CursorVisible());
    SetCursorMode(kCursorVisible);
    SetCursorShape(CursorShape::HalfBlock);
    EXPECT_TRUE(CursorVisible());
    CloseWindow();
    EXPECT_FALSE(CursorVisible());
    EXPECT_EQ(CurrentCursorShape(), CursorShape::HalfBlock);
    SetCursorMode(kCursorVisible);  // the end stage shows the cursor with windows still open
    EXPECT_TRUE(CursorVisible());
}

TEST(Cp437Test, GlyphsAndReverseLookup) {
    // Byte 0 shows as a blank and 255 as a no-break space. For 1-254 the reverse lookup must give
    // back the byte whose glyph was looked up. ESC maps back to 27, and a character with no code
    // page 437 byte, such as '€', gives -1.
    EXPECT_EQ(Cp437ToUtf8(0), " ");
    EXPECT_EQ(Cp437ToUtf8(1), "☺");
    EXPECT_EQ(Cp437ToUtf8(127), "⌂");
    EXPECT_EQ(Cp437ToUtf8(0xCD), "═");
    EXPECT_EQ(Cp437ToUtf8(0xFE), "■");
    EXPECT_EQ(Cp437ToUtf8(255), "\u00A0");
    for (int b = 1; b < 255; ++b) {
        EXPECT_EQ(UnicodeToCp437(kCp437ToUnicode[b]), b == 32 ? 32 : b) << b;
    }
    EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
    EXPECT_EQ(UnicodeToCp437(U'\x1b'), 27);
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

}  // namespace

// An invalid or cut-off sequence decodes to kReplacementChar with a step of 1, so decoding resumes
// at the next byte: in "\xC3(" the '(' is read next, not swallowed. Wide characters count 2
// columns and a combining mark counts 0.
TEST(Utf8Test, DecodingStepsOverEveryByteAndWidthsCountCells) {
    struct Case {
        const char* bytes;
        char32_t cp;
        int step;
        int columns;
    };
    const Case cases[] = {
        {"A", U'A', 1, 1},
        {"\xC3\xA9", U'é', 2, 1},
        {"\xE2\x94\x80", U'─', 3, 1},
        {"\xE6\xBC\xA2", U'漢', 3, 2},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, 2},
        {"\xCC\x81", U'\u0301', 2, 0},                 // combining acute accent
        {"\xC3", kReplacementChar, 1, 1},              // cut off by the end
        {"\xA9", kReplacementChar, 1, 1},              // stray continuation
        {"\xC0\xAF", kReplacementChar, 1, 1},          // overlong
        {"\xED\xA0\x80", kReplacementChar, 1, 1},      // surrogate
        {"\xF4\x90\x80\x80", kReplacementChar, 1, 1},  // past U+10FFFF
        {"\xC3(", kReplacementChar, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string_view s(c.bytes);
        int step = 0;
        EXPECT_EQ(DecodeUtf8(s.data(), s.data() + s.size(), step), c.cp);
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(CharColumns(c.cp), c.columns);
    }
}

// nextCol counts cells, not bytes. 漢字 from column 11 fills 11-14, so writing resumes at 15.
// Decoding the UTF-8 é as code page 437 shows two cells, ├⌐. A combining accent takes no cell, so
// "e\xCC\x81té" fills three. An empty ScreenWriteNext must not move the point where writing
// continues.
TEST_F(KitTest, Utf8TextsFillCellsByWidthAndKeepCharactersWhole) {
    struct Case {
        int col;
        const char* text;
        TextEncoding encoding;
        const char* row;  // columns 1-12 of row 3 afterwards, UTF-8
        int nextCol;      // where ScreenWriteNext continues
    };
    const Case cases[] = {
        {1, "Caf\xC3\xA9 na\xC3\xAFve", TextEncoding::Utf8, "Café naïve..", 11},
        {1, "Caf\x82", TextEncoding::Cp437, "Café........", 5},
        {1, "Caf\xC3\xA9", TextEncoding::Cp437, "Caf├⌐.......", 6},
        {2, "\xE6\xBC\xA2\xE5\xAD\x97!", TextEncoding::Utf8, ".漢字!......", 7},
        {11, "\xE6\xBC\xA2\xE5\xAD\x97", TextEncoding::Utf8, "..........漢", 15},
        {1, "e\xCC\x81t\xC3\xA9", TextEncoding::Utf8, "eté.........", 4},
        {1, "\x09\x7F|\xC3|\xC2\x85", TextEncoding::Utf8, "○⌂|�|\u0085......", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetKit();
        ScreenFill(3, 1, 1, 80, 7, '.');
        ScreenWrite(3, c.col, 14, c.text, c.encoding);
        ScreenWriteNext(14, "");
        EXPECT_EQ(Picture(3, 1, 1, 12), c.row);
        std::string next = "|";
        ScreenWriteNext(14, next);
        EXPECT_EQ(ScreenCell(3, c.nextCol).ch, U'|');
    }
    // A wide character whose right half would fall off the screen's edge shows blank.
    ResetKit();
    // 漢 needs columns 80 and 81, so column 80 shows a blank instead of half a character.
    ScreenWrite(4, 80, 7, "\xE6\xBC\xA2", TextEncoding::Utf8);
    EXPECT_EQ(ScreenCell(4, 80).ch, U' ');
}

TEST_F(KitTest, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
    ScreenWrite(3, 1, 7, "\xE6\xBC\xA2\xE5\xAD\x97\xE6\x96\x87", TextEncoding::Utf8);  // 漢字文
    EXPECT_EQ(Picture(3, 1, 1, 6), "漢字文");
    // Writing over either half of a wide character blanks its other half: 'a' on column 2 clears
    // column 1, and 'b' on column 5 clears column 6.
    ScreenWrite(3, 2, 7, "a");  // right half of 漢
    ScreenWrite(3, 5, 7, "b");  // left half of 文
    EXPECT_EQ(Picture(3, 1, 1, 6), " a字b ");
    EXPECT_EQ(ScreenCell(3, 6).ch, U' ');
    // A window over halves of wide characters leaves no half behind, open or closed.
    ScreenWrite(5, 1, 7, "\xE5\xAD\x97\xE5\xAD\x97\xE5\xAD\x97", TextEncoding::Utf8);  // 字字字
    // The frame's left side lands on the right half of the first 字 and its right side on the left
    // half of the second, so both those characters lose their other halves. After closing, the
    // first one, which was only partly beneath the window, stays blank, while the second, wholly
    // beneath, comes back.
    OpenWindow(4, 2, 3, 3, 7, 7, 2, 6);  // its frame on columns 2 and 4
    EXPECT_EQ(Picture(5, 1, 1, 6), " │ │字");
    CloseWindow();
    EXPECT_EQ(Picture(5, 1, 1, 6), "  字字");
}

TEST_F(KitTest, Utf8ConsoleOutputWrapsBeforeAWideCharacterThatDoesNotFit) {
    // "abcde" fills columns 2-6 and 漢 needs two cells, so only column 7 is left. The output wraps,
    // leaving column 7 blank, and puts 漢 on columns 2-3 of row 12.
    OpenWindow(10, 1, 4, 8, 7, 7, 2, 6);  // inside rows 11-12, columns 2-7 (6 wide)
    ConsoleWrite("abcde\xE6\xBC\xA2\xC3\xA9", TextEncoding::Utf8);
    EXPECT_EQ(Picture(11, 2, 2, 6), "abcde \n漢é   ");
    // CR LF on the bottom row scrolls. Then ü is written, the backspace steps back one cell, and
    // 'X' overwrites it.
    ConsoleWrite("\r\n\xC3\xBC\x08X", TextEncoding::Utf8);
    EXPECT_EQ(Picture(11, 2, 2, 6), "漢é   \nX     ");
    // Code page 437 bytes stay one cell each, as before.
    ConsoleWrite("\x82\xC3\xA9", TextEncoding::Cp437);
    EXPECT_EQ(Picture(12, 2, 1, 6), "Xé├⌐  ");
}

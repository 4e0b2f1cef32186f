// The text-window kit on the 80 x 25 cell grid: windows, frames, titles, direct writes, console
// output.
#include "platform/kit/kit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kit/cp437.h"
#include "platform/kit/unicode.h"

namespace {

constexpr int kMaxWindows = 20;  // opened windows on top of the base window
constexpr int kGrowSteps = 3;

struct Window {
    int top = 1, left = 1, bottom = kScreenRows, right = kScreenCols;  // outer edges
    int inTop = 1, inLeft = 1, inBottom = kScreenRows, inRight = kScreenCols;
    bool framed = false;
    uint8_t textAttr = 7;
    uint8_t frameAttr = 7;
    int frameStyle = 1;
    int dividerStyle = 1;
    // What the window's opening replaced, given back when it closes.
    bool prevCursorHidden = false;
    int prevCursorRow = 1;
    int prevCursorCol = 1;
};

struct FrameGlyphs {
    uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

// Frame styles 1-5 as code-page-437 bytes.
constexpr FrameGlyphs kFrames[6] = {
    {' ', ' ', ' ', ' ', ' ', ' '},       {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE}, {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},
};

struct KitState {
    Cell grid[kScreenRows][kScreenCols];
    Window windows[kMaxWindows + 1];  // [0] is the base window
    int windowCount = 1;
    // Cells beneath each opened window, row by row over its outer rectangle.
    Cell saved[kMaxWindows + 1][kScreenRows * kScreenCols];
    int windowStyle = kStylePlain;
    int cursorRow = 1;
    int cursorCol = 1;
    bool cursorHidden = false;
    CursorShape shape = CursorShape::Normal;
    // Where the previous direct or window write ended (next free cell).
    int lastRow = 1;
    int lastCol = 1;
    DisplayAdapter* adapter = nullptr;
    void (*deferredWriter)() = nullptr;
    bool writesDeferred = false;
};

// The inside of the window that console output goes to, kept apart from the grid as a ring of
// rows while lines pour through it: a scroll moves no cells. The grid gets the ring's rows when
// it is read (a flush, a window opening, a test's look); any other write to the inside first
// hands the ring back to the grid.
struct RingRow {
    // A plain row is `text` from the inside's left edge, then blanks, all in `attr`: the row a
    // printed line leaves, stored as its bytes. Any other row is kept as cells.
    bool plain = false;
    uint8_t attr = 7;
    int length = 0;
    char text[kScreenCols];
    Cell cells[kScreenCols];
};

struct ConsoleRing {
    bool active = false;
    bool drawn = true;  // the grid's inside shows the ring as it is
    int window = 0;     // index of the window whose inside it holds
    int top = 1, left = 1, rows = 0, cols = 0;
    int head = 0;  // ring row shown on the inside's first row
    RingRow rows_[kScreenRows];
};

void DefaultFatal(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::exit(0);
}

KitState gKit;
KitFatalHandler gFatal = DefaultFatal;
ConsoleRing gRing;

RingRow& RingRowAt(int row) {
    int index = gRing.head + (row - gRing.top);
    if (index >= gRing.rows) index -= gRing.rows;
    return gRing.rows_[index];
}

void PlainRowCells(const RingRow& row, Cell* out, int cols) {
    int i = 0;
    for (; i < row.length; ++i) {
        out[i] = Cell{kCp437ToUnicode[static_cast<uint8_t>(row.text[i])], row.attr};
    }
    for (; i < cols; ++i) out[i] = Cell{' ', row.attr};
}

// The row's cells, for a write that a plain row cannot take.
Cell* RingCells(int row) {
    RingRow& r = RingRowAt(row);
    if (r.plain) {
        PlainRowCells(r, r.cells, gRing.cols);
        r.plain = false;
    }
    return r.cells;
}

void DrawRing() {
    if (!gRing.active || gRing.drawn) return;
    for (int r = 0; r < gRing.rows; ++r) {
        const RingRow& row = RingRowAt(gRing.top + r);
        Cell* to = &gKit.grid[gRing.top + r - 1][gRing.left - 1];
        if (row.plain) {
            PlainRowCells(row, to, gRing.cols);
        } else {
            std::copy(row.cells, row.cells + gRing.cols, to);
        }
    }
    gRing.drawn = true;
}

// Everything kept back reaches the grid: the caller's deferred fields and the console ring.
void SettleGrid() {
    if (gKit.writesDeferred) {
        gKit.writesDeferred = false;
        if (gKit.deferredWriter != nullptr) gKit.deferredWriter();
    }
    DrawRing();
}

void ReleaseRing() {
    DrawRing();
    gRing.active = false;
}

// Before a write to the cells top..bottom, left..right: an inside held in the ring goes back
// to the grid first, so that the write lands on what it would have met.
void TouchCells(int top, int left, int bottom, int right) {
    if (!gRing.active) return;
    if (bottom < gRing.top || top >= gRing.top + gRing.rows || right < gRing.left ||
        left >= gRing.left + gRing.cols) {
        return;
    }
    ReleaseRing();
}

int ValidFrameStyle(int style) {
    return style >= 1 && style <= 5 ? style : 1;
}

Window& Current() {
    return gKit.windows[gKit.windowCount - 1];
}

void NotifyChanged() {
    if (gKit.adapter) gKit.adapter->Changed();
}

bool OnScreen(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// Writing over one half of a wide character blanks its other half, so that no cell is left
// holding half a character. Called with the columns about to be written.
void BreakWidePairs(int row, int first, int last) {
    TouchCells(row, first - 1, row, last + 1);
    Cell* cells = gKit.grid[row - 1];
    if (first > 1 && cells[first - 1].ch == kWideTail) cells[first - 2].ch = U' ';
    if (last < kScreenCols && cells[last].ch == kWideTail) cells[last].ch = U' ';
}

void Put(int row, int col, uint8_t ch, int attr) {
    if (!OnScreen(row, col)) return;
    BreakWidePairs(row, col, col);
    Cell& cell = gKit.grid[row - 1][col - 1];
    cell.ch = kCp437ToUnicode[ch];
    if (attr >= 0) cell.attr = static_cast<uint8_t>(attr);
}

void SetCell(Cell& cell, char32_t ch, int attr) {
    cell.ch = ch;
    if (attr >= 0) cell.attr = static_cast<uint8_t>(attr);
}

// The character a UTF-8 text's code point shows as: control codes as their PC glyphs.
char32_t Shown(char32_t cp) {
    return cp < 0x20 || cp == 0x7F ? kCp437ToUnicode[cp] : cp;
}

// Writes text from (row, col) into the cells of columns minCol..maxCol that are on screen,
// clipped once for the whole run: status fields and titles are rewritten for every line. A wide
// character with only one half inside the columns shows that half blank. Returns the cells the
// text takes.
int PutRun(int row, int col, int attr, std::string_view text, TextEncoding encoding, int minCol,
           int maxCol) {
    int first = std::max({col, minCol, 1});
    int lastAllowed = std::min(maxCol, kScreenCols);
    if (SingleByteEncoding(encoding)) {
        const char32_t* table = ByteCharacters(encoding);
        int length = static_cast<int>(text.size());
        if (row < 1 || row > kScreenRows) return length;
        int last = std::min(col + length - 1, lastAllowed);
        if (first > last) return length;
        BreakWidePairs(row, first, last);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + (first - col);
        Cell* out = gKit.grid[row - 1] + (first - 1);
        int n = last - first + 1;
        if (attr < 0) {
            for (int i = 0; i < n; ++i) out[i].ch = table[bytes[i]];
        } else {
            for (int i = 0; i < n; ++i) {
                out[i] = Cell{table[bytes[i]], static_cast<uint8_t>(attr)};
            }
        }
        return length;
    }
    int length = TextColumns(text, encoding);
    if (row < 1 || row > kScreenRows) return length;
    int last = std::min(col + length - 1, lastAllowed);
    if (first > last) return length;
    BreakWidePairs(row, first, last);
    Cell* cells = gKit.grid[row - 1];
    const char* p = text.data();
    const char* end = p + text.size();
    int c = col;
    while (p < end && c <= last) {
        int step;
        char32_t cp = DecodeUtf8(p, end, step);
        p += step;
        int width = CharColumns(cp);
        if (width == 0) continue;
        if (width == 1) {
            if (c >= first) SetCell(cells[c - 1], Shown(cp), attr);
        } else if (c >= first && c + 1 <= last) {
            SetCell(cells[c - 1], cp, attr);
            SetCell(cells[c], kWideTail, attr);
        } else {
            if (c >= first) SetCell(cells[c - 1], U' ', attr);
            if (c + 1 >= first && c + 1 <= last) SetCell(cells[c], U' ', attr);
        }
        c += width;
    }
    return length;
}

// Writes text from (row, col), showing only the cells in columns minCol..maxCol; remembers
// where the text ends for ScreenWriteNext and WindowCursorRestore.
void PutText(int row, int col, int attr, std::string_view text, TextEncoding encoding, int minCol,
             int maxCol) {
    int length = PutRun(row, col, attr, text, encoding, minCol, maxCol);
    gKit.lastRow = row;
    gKit.lastCol = col + length;
}

void Fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    int first = std::max(left, 1);
    int last = std::min(right, kScreenCols);
    if (first > last) return;
    TouchCells(top, first, bottom, last);
    // One row of the fill, copied into each row with a block move.
    static Cell pattern[kScreenCols];
    Cell cell{kCp437ToUnicode[ch], attr};
    if (!(pattern[0] == cell)) std::fill(pattern, pattern + kScreenCols, cell);
    for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r) {
        BreakWidePairs(r, first, last);
        std::copy(pattern, pattern + (last - first + 1), &gKit.grid[r - 1][first - 1]);
    }
}

void DrawHorizontalEdge(int row, int left, int right, uint8_t leftCh, uint8_t midCh,
                        uint8_t rightCh, uint8_t attr) {
    Put(row, left, leftCh, attr);
    for (int c = left + 1; c < right; ++c) Put(row, c, midCh, attr);
    Put(row, right, rightCh, attr);
}

void DrawBox(int top, int left, int bottom, int right, uint8_t textAttr, uint8_t frameAttr,
             int frameStyle) {
    const FrameGlyphs& f = kFrames[frameStyle];
    DrawHorizontalEdge(top, left, right, f.topLeft, f.horizontal, f.topRight, frameAttr);
    DrawHorizontalEdge(bottom, left, right, f.bottomLeft, f.horizontal, f.bottomRight, frameAttr);
    for (int r = top + 1; r < bottom; ++r) {
        Put(r, left, f.vertical, frameAttr);
        Put(r, right, f.vertical, frameAttr);
    }
    Fill(top + 1, left + 1, bottom - 1, right - 1, ' ', textAttr);
}

// A window opening from its centre: a few growing boxes, each shown by the adapter.
void GrowOpen(const Window& w) {
    int rows = w.bottom - w.top + 1;
    int cols = w.right - w.left + 1;
    for (int step = 1; step <= kGrowSteps; ++step) {
        int h = std::max(2, rows * step / (kGrowSteps + 1));
        int wd = std::max(2, cols * step / (kGrowSteps + 1));
        int top = w.top + (rows - h) / 2;
        int left = w.left + (cols - wd) / 2;
        DrawBox(top, left, top + h - 1, left + wd - 1, w.textAttr, w.frameAttr, w.frameStyle);
        NotifyChanged();
        gKit.adapter->Present();
    }
}

void MoveCursor(int row, int col) {
    gKit.cursorRow = std::clamp(row, 1, kScreenRows);
    gKit.cursorCol = std::clamp(col, 1, kScreenCols);
}

int WindowIndex(const Window& w) {
    return static_cast<int>(&w - gKit.windows);
}

bool RingHolds(const Window& w) {
    return gRing.active && gRing.window == WindowIndex(w);
}

// The ring takes over the window's inside as the grid shows it now.
void HoldInRing(const Window& w) {
    if (RingHolds(w)) return;
    ReleaseRing();
    SettleGrid();
    gRing.window = WindowIndex(w);
    gRing.top = w.inTop;
    gRing.left = w.inLeft;
    gRing.rows = w.inBottom - w.inTop + 1;
    gRing.cols = w.inRight - w.inLeft + 1;
    gRing.head = 0;
    for (int r = 0; r < gRing.rows; ++r) {
        const Cell* from = &gKit.grid[w.inTop + r - 1][w.inLeft - 1];
        std::copy(from, from + gRing.cols, gRing.rows_[r].cells);
        gRing.rows_[r].plain = false;
    }
    gRing.active = true;
    gRing.drawn = true;
}

void ScrollInside(const Window& w) {
    if (RingHolds(w)) {
        // The top row leaves; it comes back as the new bottom row, blank.
        RingRow& freed = RingRowAt(gRing.top);
        if (++gRing.head == gRing.rows) gRing.head = 0;
        freed.plain = true;
        freed.attr = w.textAttr;
        freed.length = 0;
        gRing.drawn = false;
        return;
    }
    TouchCells(w.inTop, w.inLeft, w.inBottom, w.inRight);
    // One block move per row.
    for (int r = w.inTop; r < w.inBottom; ++r) {
        std::copy(&gKit.grid[r][w.inLeft - 1], &gKit.grid[r][w.inRight],
                  &gKit.grid[r - 1][w.inLeft - 1]);
    }
    Fill(w.inBottom, w.inLeft, w.inBottom, w.inRight, ' ', w.textAttr);
}

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int CentredStart(int left, int right, int length) {
    return FloorDiv(left + right - 1 - length, 2) + 1;
}

void ResetState(uint8_t baseAttr) {
    gRing.active = false;
    gKit.writesDeferred = false;
    Fill(1, 1, kScreenRows, kScreenCols, ' ', baseAttr);
    gKit.windows[0] = Window{};
    gKit.windows[0].textAttr = baseAttr;
    gKit.windows[0].frameAttr = baseAttr;
    gKit.windowCount = 1;
    gKit.windowStyle = kStylePlain;
    gKit.cursorRow = 1;
    gKit.cursorCol = 1;
    gKit.cursorHidden = false;
    gKit.shape = CursorShape::Normal;
    gKit.lastRow = 1;
    gKit.lastCol = 1;
}

}  // namespace

void SetDisplayAdapter(DisplayAdapter* adapter) {
    gKit.adapter = adapter;
}

void SetKitFatalHandler(KitFatalHandler handler) {
    gFatal = handler ? handler : DefaultFatal;
}

void InitWindowing(uint8_t baseAttr, int /*flag*/) {
    ResetState(baseAttr);
    if (gKit.adapter) gKit.adapter->Start();
    NotifyChanged();
}

void ResetKit() {
    ResetState(7);
}

void SetWindowStyle(int style) {
    gKit.windowStyle = style;
}

void OpenWindow(int row, int col, int rows, int cols, uint8_t textAttr, uint8_t frameAttr,
                int frameStyle, int /*id*/) {
    if (gKit.windowCount > kMaxWindows) {
        gFatal("Too many windows open");
        return;
    }
    // A window reaching past the screen is cut to what fits; it needs room for its frame and at
    // least one inside cell, which every write and cursor move clamps to.
    int top = std::max(row, 1);
    int left = std::max(col, 1);
    int bottom = std::min(row + rows - 1, kScreenRows);
    int right = std::min(col + cols - 1, kScreenCols);
    if (bottom - top < 2 || right - left < 2) {
        gFatal("No room for the window");
        return;
    }
    Window& w = gKit.windows[gKit.windowCount];
    w = Window{};
    w.top = top;
    w.left = left;
    w.bottom = bottom;
    w.right = right;
    w.inTop = top + 1;
    w.inLeft = left + 1;
    w.inBottom = bottom - 1;
    w.inRight = right - 1;
    w.framed = true;
    w.textAttr = textAttr;
    w.frameAttr = frameAttr;
    w.frameStyle = ValidFrameStyle(frameStyle);
    w.dividerStyle = w.frameStyle;
    w.prevCursorHidden = gKit.cursorHidden;
    w.prevCursorRow = gKit.cursorRow;
    w.prevCursorCol = gKit.cursorCol;
    SaveScreenArea(top, left, bottom - top + 1, right - left + 1, gKit.saved[gKit.windowCount]);
    ++gKit.windowCount;

    if ((gKit.windowStyle & kStyleGrow) && gKit.adapter) GrowOpen(w);
    DrawBox(top, left, bottom, right, textAttr, frameAttr, w.frameStyle);
    gKit.cursorHidden = (gKit.windowStyle & kStyleHideCursor) != 0;
    MoveCursor(w.inTop, w.inLeft);
    NotifyChanged();
}

void CloseWindow() {
    if (gKit.windowCount <= 1) return;  // the base window stays
    SettleGrid();
    const Window& w = Current();
    RestoreScreenArea(w.top, w.left, w.bottom - w.top + 1, w.right - w.left + 1,
                      gKit.saved[gKit.windowCount - 1]);
    gKit.cursorHidden = w.prevCursorHidden;
    MoveCursor(w.prevCursorRow, w.prevCursorCol);
    --gKit.windowCount;
    NotifyChanged();
}

void SetWindowTitle(int edge, int justification, int attr, std::string_view text,
                    TextEncoding encoding) {
    const Window& w = Current();
    if (!w.framed) return;
    int row = edge == kEdgeBottom ? w.bottom : w.top;
    int maxLen = (w.right - w.left + 1) - 4;  // inside width less 2
    if (maxLen <= 0) return;
    int len;
    if (SingleByteEncoding(encoding)) {
        text = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(maxLen)));
        len = static_cast<int>(text.size());
    } else {
        // Cut after the last whole character that fits.
        len = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            int step;
            int width = CharColumns(DecodeUtf8(p, end, step));
            if (len + width > maxLen) break;
            len += width;
            p += step;
        }
        text = text.substr(0, static_cast<size_t>(p - text.data()));
    }
    int start;
    if (justification == kJustifyLeft) {
        start = w.left + 2;
    } else if (justification == kJustifyRight) {
        start = w.right - 1 - len;
    } else {
        start = CentredStart(w.left, w.right, len);
    }
    PutRun(row, start, attr < 0 ? -1 : (attr & 0xFF), text, encoding, 1, kScreenCols);
    NotifyChanged();
}

void WindowClearFrameLine(int edge) {
    const Window& w = Current();
    if (!w.framed) return;
    const FrameGlyphs& f = kFrames[w.frameStyle];
    if (edge == kEdgeBottom) {
        DrawHorizontalEdge(w.bottom, w.left, w.right, f.bottomLeft, f.horizontal, f.bottomRight,
                           w.frameAttr);
    } else {
        DrawHorizontalEdge(w.top, w.left, w.right, f.topLeft, f.horizontal, f.topRight,
                           w.frameAttr);
    }
    NotifyChanged();
}

void SetFrameStyle(int style) {
    Current().dividerStyle = ValidFrameStyle(style);
}

void WindowDivider(int insideRow) {
    const Window& w = Current();
    int row = w.top + insideRow;
    if (row < w.inTop || row > w.inBottom) return;
    uint8_t line = kFrames[w.dividerStyle].horizontal;
    uint8_t vertical = w.framed ? kFrames[w.frameStyle].vertical : ' ';
    bool lineDouble = line == 0xCD;
    uint8_t leftTee = line;
    uint8_t rightTee = line;
    if (line == ' ') {
        // A blank divider leaves the frame's sides standing.
        leftTee = rightTee = vertical;
    } else if (vertical == 0xB3) {
        leftTee = lineDouble ? 0xC6 : 0xC3;   // ╞ ├
        rightTee = lineDouble ? 0xB5 : 0xB4;  // ╡ ┤
    } else if (vertical == 0xBA) {
        leftTee = lineDouble ? 0xCC : 0xC7;   // ╠ ╟
        rightTee = lineDouble ? 0xB9 : 0xB6;  // ╣ ╢
    }
    DrawHorizontalEdge(row, w.left, w.right, leftTee, line, rightTee, w.frameAttr);
    NotifyChanged();
}

void WindowWrite(int row, int col, std::string_view text, TextEncoding encoding) {
    const Window& w = Current();
    int r = w.inTop + row - 1;
    if (r < w.inTop || r > w.inBottom) return;
    PutText(r, w.inLeft + col - 1, w.textAttr, text, encoding, w.inLeft, w.inRight);
    NotifyChanged();
}

void WindowWriteCentered(int row, std::string_view text, TextEncoding encoding) {
    const Window& w = Current();
    int start = CentredStart(w.inLeft, w.inRight, TextColumns(text, encoding));
    WindowWrite(row, start - w.inLeft + 1, text, encoding);
}

void WindowClearLine(int row) {
    const Window& w = Current();
    int r = w.inTop + row - 1;
    if (r < w.inTop || r > w.inBottom) return;
    Fill(r, w.inLeft, r, w.inRight, ' ', w.textAttr);
    NotifyChanged();
}

void WindowClear() {
    const Window& w = Current();
    Fill(w.inTop, w.inLeft, w.inBottom, w.inRight, ' ', w.textAttr);
    MoveCursor(w.inTop, w.inLeft);
    NotifyChanged();
}

void WindowGoto(int row, int col) {
    const Window& w = Current();
    MoveCursor(std::clamp(w.inTop + row - 1, w.inTop, w.inBottom),
               std::clamp(w.inLeft + col - 1, w.inLeft, w.inRight));
    NotifyChanged();
}

void WindowCursorRestore() {
    MoveCursor(gKit.lastRow, gKit.lastCol);
    NotifyChanged();
}

void WindowScrollUp() {
    ScrollInside(Current());
    NotifyChanged();
}

void ScreenWrite(int row, int col, int attr, std::string_view text, TextEncoding encoding) {
    PutText(row, col, attr < 0 ? -1 : (attr & 0xFF), text, encoding, 1, kScreenCols);
    NotifyChanged();
}

void ScreenWriteNext(int attr, std::string_view text, TextEncoding encoding) {
    ScreenWrite(gKit.lastRow, gKit.lastCol, attr, text, encoding);
}

void ScreenWriteCentered(int row, int left, int right, int attr, std::string_view text,
                         TextEncoding encoding) {
    ScreenWrite(row, CentredStart(left, right, TextColumns(text, encoding)), attr, text, encoding);
}

void ScreenFill(int row, int col, int rows, int cols, uint8_t attr, char ch) {
    Fill(row, col, row + rows - 1, col + cols - 1, static_cast<uint8_t>(ch), attr);
    NotifyChanged();
}

void SaveScreenArea(int row, int col, int rows, int cols, Cell* buffer) {
    SettleGrid();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int sr = row + r;
            int sc = col + c;
            buffer[r * cols + c] = OnScreen(sr, sc) ? gKit.grid[sr - 1][sc - 1] : Cell{};
        }
    }
}

void RestoreScreenArea(int row, int col, int rows, int cols, const Cell* buffer) {
    TouchCells(row, col, row + rows - 1, col + cols - 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int sr = row + r;
            int sc = col + c;
            if (OnScreen(sr, sc)) gKit.grid[sr - 1][sc - 1] = buffer[r * cols + c];
        }
        // A wide character the block held only one half of cannot come back whole.
        int sr = row + r;
        if (sr < 1 || sr > kScreenRows) continue;
        Cell* cells = gKit.grid[sr - 1];
        int first = std::max(col, 1);
        int last = std::min(col + cols - 1, kScreenCols);
        if (first > last) continue;
        if (cells[first - 1].ch == kWideTail &&
            (first == 1 || CharColumns(cells[first - 2].ch) != 2)) {
            cells[first - 1].ch = U' ';
        }
        if (cells[last - 1].ch != kWideTail && CharColumns(cells[last - 1].ch) == 2 &&
            (last == kScreenCols || cells[last].ch != kWideTail)) {
            cells[last - 1].ch = U' ';
        }
    }
    NotifyChanged();
}

// The grid is the one display page there is: page 0 is already showing.
void SetVideoPage(int /*page*/) {}

void SetCursorPos(int row, int col) {
    int oldRow = gKit.cursorRow;
    int oldCol = gKit.cursorCol;
    MoveCursor(row, col);
    // The print loop puts the cursor back where it already is before every line.
    if (gKit.cursorRow != oldRow || gKit.cursorCol != oldCol) NotifyChanged();
}

int CursorRow() {
    return gKit.cursorRow;
}
int CursorCol() {
    return gKit.cursorCol;
}

void SetCursorShape(CursorShape shape) {
    gKit.shape = shape;
    NotifyChanged();
}

void SetCursorMode(int mode) {
    gKit.cursorHidden = mode == kCursorHidden;
    NotifyChanged();
}

// The grid needs no display memory address: the segment DESQview gives has nowhere to go.
void SetVideoSegment(uint16_t /*segment*/) {}

int ScreenRows() {
    return kScreenRows;
}
int ScreenCols() {
    return kScreenCols;
}

namespace {
// The bytes the console acts on; every other byte is shown as its glyph.
bool IsConsoleControl(uint8_t byte) {
    constexpr uint32_t kControls = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 13);
    return byte < 14 && ((kControls >> byte) & 1u) != 0;
}

// Whether the console shows the byte as one cell of its own: no control, and in UTF-8 text no
// byte of a character of several.
bool OrdinaryByte(uint8_t byte, bool asciiOnly) {
    return !IsConsoleControl(byte) && (!asciiOnly || byte < 0x80);
}

// How many of the n bytes at p come before the first one the console does not show as one
// cell of its own (see OrdinaryByte).
std::ptrdiff_t OrdinaryRun(const uint8_t* p, std::ptrdiff_t n, bool asciiOnly) {
    std::ptrdiff_t i = 0;
    // Sixteen bytes at a time while none of them is below 14, where all the controls lie (or,
    // in UTF-8 text, at 128 or above).
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    using Words2 = uint64_t __attribute__((vector_size(16)));
    auto clean = [p, asciiOnly](std::ptrdiff_t at) {
        Bytes16 v;
        std::memcpy(&v, p + at, sizeof v);
        auto odd = reinterpret_cast<Words2>(asciiOnly ? (v < 14) | (v >= 128) : v < 14);
        return (odd[0] | odd[1]) == 0;
    };
    for (; i + 16 <= n; i += 16) {
        if (!clean(i)) break;
    }
    // The last sixteen, overlapping those already seen, spare the byte-wise tail.
    if (i < n && n >= 16 && i + 16 > n && clean(n - 16)) return n;
    while (i < n && OrdinaryByte(p[i], asciiOnly)) ++i;
    return i;
}

// BreakWidePairs for a row of the ring: the inside's cells only, as no character written
// through the console straddles the inside's edge.
void BreakWidePairsIn(Cell* cells, int first, int last, int cols) {
    if (first > 0 && cells[first].ch == kWideTail) cells[first - 1].ch = U' ';
    if (last + 1 < cols && cells[last + 1].ch == kWideTail) cells[last + 1].ch = U' ';
}

// Console output without telling the renderer: a line and its line end tell it once.
void ConsoleText(std::string_view text, TextEncoding encoding) {
    const Window& w = Current();
    HoldInRing(w);
    int row = std::clamp(gKit.cursorRow, w.inTop, w.inBottom);
    int col = std::clamp(gKit.cursorCol, w.inLeft, w.inRight);
    auto newLine = [&] {
        if (row < w.inBottom) {
            ++row;
        } else {
            ScrollInside(w);
        }
    };
    auto control = [&](uint8_t byte) {
        switch (byte) {
            case 7:
                if (gKit.adapter) gKit.adapter->Bell();
                break;
            case 8:
                if (col > w.inLeft) --col;
                break;
            case 13:
                col = w.inLeft;
                break;
            case 10:
                newLine();
                break;
            default:
                break;
        }
    };
    bool utf8 = encoding == TextEncoding::Utf8;
    // Latin-1 keeps its upper half out of the rows held as bytes, which are code page 437.
    bool latin1 = encoding == TextEncoding::Latin1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = bytes + text.size();
    while (bytes < end) {
        // Ordinary bytes and ASCII go straight into the row, as far as the row and the run
        // reach: this is the path of every printed line.
        std::ptrdiff_t room = std::min<std::ptrdiff_t>(w.inRight - col + 1, end - bytes);
        std::ptrdiff_t run = OrdinaryRun(bytes, room, utf8 || latin1);
        if (run > 0) {
            RingRow& r = RingRowAt(row);
            int at = col - w.inLeft;
            if (r.plain && r.attr == w.textAttr && at == r.length) {
                // A line written on from where its text ends: its bytes are all it takes.
                std::memcpy(r.text + r.length, bytes, static_cast<std::size_t>(run));
                r.length += static_cast<int>(run);
            } else {
                Cell* cells = RingCells(row);
                BreakWidePairsIn(cells, at, at + static_cast<int>(run) - 1, gRing.cols);
                for (std::ptrdiff_t i = 0; i < run; ++i) {
                    cells[at + i] = Cell{kCp437ToUnicode[bytes[i]], w.textAttr};
                }
            }
            gRing.drawn = false;
            bytes += run;
            col += static_cast<int>(run);
        } else if (*bytes >= 0x80 && (utf8 || latin1)) {
            int step = 1;
            char32_t cp = latin1 ? kLatin1ToUnicode[*bytes]
                                 : DecodeUtf8(reinterpret_cast<const char*>(bytes),
                                              reinterpret_cast<const char*>(end), step);
            bytes += step;
            int width = CharColumns(cp);
            if (width == 0) continue;
            Cell* cells = RingCells(row);
            if (width == 2 && col == w.inRight) {
                // A wide character does not fit the last column: it starts the next row.
                BreakWidePairsIn(cells, col - w.inLeft, col - w.inLeft, gRing.cols);
                cells[col - w.inLeft] = Cell{U' ', w.textAttr};
                col = w.inLeft;
                newLine();
                cells = RingCells(row);
            }
            int at = col - w.inLeft;
            BreakWidePairsIn(cells, at, at + width - 1, gRing.cols);
            cells[at] = Cell{cp, w.textAttr};
            if (width == 2) cells[at + 1] = Cell{kWideTail, w.textAttr};
            gRing.drawn = false;
            col += width;
        } else {
            control(*bytes++);
            continue;
        }
        if (col > w.inRight) {
            // The cursor wraps as soon as the last column is filled.
            col = w.inLeft;
            newLine();
        }
    }
    gKit.cursorRow = row;
    gKit.cursorCol = col;
}

}  // namespace

void ConsoleWrite(std::string_view text, TextEncoding encoding) {
    ConsoleText(text, encoding);
    NotifyChanged();
}

void ConsoleWriteLine(std::string_view text, TextEncoding encoding) {
    const Window& w = Current();
    HoldInRing(w);
    RingRow& bottom = RingRowAt(w.inBottom);
    auto length = static_cast<std::ptrdiff_t>(text.size());
    if (gKit.cursorRow == w.inBottom && gKit.cursorCol == w.inLeft && bottom.plain &&
        bottom.length == 0 && bottom.attr == w.textAttr && length < gRing.cols &&
        OrdinaryRun(reinterpret_cast<const uint8_t*>(text.data()), length,
                    encoding != TextEncoding::Cp437) == length) {
        // The print loop's line: on the blank bottom row, short of the edge, nothing to act on.
        // Its bytes are the row; CR LF scroll it up.
        std::memcpy(bottom.text, text.data(), text.size());
        bottom.length = static_cast<int>(length);
        ScrollInside(w);
    } else {
        ConsoleText(text, encoding);
        ConsoleText("\r\n", TextEncoding::Cp437);
    }
    NotifyChanged();
}

void ClearScreen() {
    Fill(1, 1, kScreenRows, kScreenCols, ' ', 7);
    MoveCursor(1, 1);
    NotifyChanged();
}

Cell ScreenCell(int row, int col) {
    if (gKit.writesDeferred || !gRing.drawn) SettleGrid();
    return OnScreen(row, col) ? gKit.grid[row - 1][col - 1] : Cell{};
}

bool CursorVisible() {
    return !gKit.cursorHidden;
}
CursorShape CurrentCursorShape() {
    return gKit.shape;
}
int OpenWindowCount() {
    return gKit.windowCount - 1;
}

void SettleScreen() {
    SettleGrid();
}

void SetDeferredWriter(void (*writer)()) {
    gKit.deferredWriter = writer;
    gKit.writesDeferred = false;
}

void MarkDeferredWrites() {
    gKit.writesDeferred = true;
}

std::string ScreenDump() {
    SettleGrid();
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        std::string line;
        for (int c = 0; c < kScreenCols; ++c) {
            if (gKit.grid[r][c].ch != kWideTail) AppendUtf8(line, gKit.grid[r][c].ch);
        }
        line.erase(line.find_last_not_of(' ') + 1);  // trailing blanks make diffs unreadable
        out += line;
        if (r + 1 < kScreenRows) out += '\n';
    }
    return out;
}

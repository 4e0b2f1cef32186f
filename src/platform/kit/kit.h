// The text-window kit: stacked framed windows and direct writes on the 80 x 25 cell grid.
// Pure grid code: no terminal, no Linux calls. A DisplayAdapter (the renderer) shows the grid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/cp437.h"

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// One screen cell: a Unicode character and a PC text attribute. A character two cells wide
// stands in the left cell; the right one holds kWideTail. Code-page-437 text is turned into
// Unicode as it is written, so every cell holds what the user sees.
struct Cell {
    char32_t ch = U' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};
inline constexpr char32_t kWideTail = 0x110000;  // beyond Unicode

// Window styles for SetWindowStyle.
inline constexpr int kStylePlain = 0;
inline constexpr int kStyleGrow = 16;
inline constexpr int kStyleHideCursor = 128;

// Frame edges and title justifications for SetWindowTitle.
inline constexpr int kEdgeTop = 4;
inline constexpr int kEdgeBottom = 5;
inline constexpr int kJustifyLeft = 8;
inline constexpr int kJustifyRight = 9;
inline constexpr int kJustifyCentre = 11;

// Cursor visibility is one switch: OpenWindow sets it from the window style (hidden with 128,
// shown without), CloseWindow puts back what it was before that window opened, and
// SetCursorMode changes it in between. There is one cursor: the current window's cursor is the
// hardware cursor (console output writes there, clamped into the window's inside).
inline constexpr int kCursorHidden = 8192;  // SetCursorMode
inline constexpr int kCursorVisible = 0;

enum class CursorShape { Normal, HalfBlock };

// What the kit tells the terminal side. All calls come from the kit; the grid is the truth.
class DisplayAdapter {
  public:
    virtual ~DisplayAdapter() = default;
    virtual void Start() = 0;  // InitWindowing: take over the terminal
    // Cells, cursor or shape changed. Called for every kit operation, so it only takes note:
    // the owner of the work loop flushes (FlushScreenIfDue) and every wait flushes.
    virtual void Changed() = 0;
    virtual void Bell() = 0;   // console output met a BEL
    virtual void Present() {}  // show the grid now: one step of a window growing open
};
void SetDisplayAdapter(DisplayAdapter* adapter);  // nullptr: grid only (unit tests)

// Kit operations. Rows and columns are 1-based; window rows/columns are inside positions. Texts
// are code page 437 unless their encoding says UTF-8; their lengths and positions are counted
// in cells (a wide character takes two, a combining mark none and is not shown).
// InitWindowing's flag and OpenWindow's id are kept for the callers' sake: the grid has one
// mode and needs no window ids.
void InitWindowing(uint8_t baseAttr, int flag);
void SetWindowStyle(int style);
void OpenWindow(int row, int col, int rows, int cols, uint8_t textAttr, uint8_t frameAttr,
                int frameStyle, int id);
void CloseWindow();
void SetWindowTitle(int edge, int justification, int attr, std::string_view text,
                    TextEncoding encoding = TextEncoding::Cp437);
void WindowClearFrameLine(int edge);
void SetFrameStyle(int style);
void WindowDivider(int insideRow);
void WindowWrite(int row, int col, std::string_view text,
                 TextEncoding encoding = TextEncoding::Cp437);
void WindowWriteCentered(int row, std::string_view text,
                         TextEncoding encoding = TextEncoding::Cp437);
void WindowClearLine(int row);
void WindowClear();
void WindowGoto(int row, int col);
void WindowCursorRestore();
void WindowScrollUp();
// attr < 0 writes characters only and keeps the attributes on screen.
void ScreenWrite(int row, int col, int attr, std::string_view text,
                 TextEncoding encoding = TextEncoding::Cp437);
void ScreenWriteNext(int attr, std::string_view text, TextEncoding encoding = TextEncoding::Cp437);
void ScreenWriteCentered(int row, int left, int right, int attr, std::string_view text,
                         TextEncoding encoding = TextEncoding::Cp437);
void ScreenFill(int row, int col, int rows, int cols, uint8_t attr, char ch);
void SaveScreenArea(int row, int col, int rows, int cols, Cell* buffer);
void RestoreScreenArea(int row, int col, int rows, int cols, const Cell* buffer);
void SetCursorPos(int row, int col);
int CursorRow();
int CursorCol();
void SetCursorShape(CursorShape shape);
void SetCursorMode(int mode);
int ScreenRows();
int ScreenCols();

// Console text output into the current window: writes at the cursor in the window's text
// attribute, wraps at the inside's right edge (before a wide character that would not fit),
// scrolls at the bottom, acts on BEL, BS, CR, LF.
void ConsoleWrite(std::string_view text, TextEncoding encoding = TextEncoding::Cp437);
// The text, then CR LF.
void ConsoleWriteLine(std::string_view text, TextEncoding encoding = TextEncoding::Cp437);
void ClearScreen();  // whole grid blank in attribute 7, cursor home

// A fatal kit error (too many windows, no room): set by the program; the default handler
// writes the message to stderr and exits with code 0.
using KitFatalHandler = void (*)(std::string_view message);
void SetKitFatalHandler(KitFatalHandler handler);

// For the renderer and for tests.
Cell ScreenCell(int row, int col);
// Brings the grid up to date with everything kept back (reads do so themselves): a renderer
// calls it once before reading the whole grid.
void SettleScreen();
// A caller that keeps back writes of fields changing with every line registers a writer, and
// marks when it holds some back; the writer runs before the grid is next read (a flush, a window
// opening or closing, a test's look), so the grid is then as if every write had been made.
void SetDeferredWriter(void (*writer)());  // nullptr: none
void MarkDeferredWrites();
bool CursorVisible();
CursorShape CurrentCursorShape();
int OpenWindowCount();
// The grid as text lines in UTF-8, for failing tests.
std::string ScreenDump();
// Everything back to the state before InitWindowing (tests).
void ResetKit();

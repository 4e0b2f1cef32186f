// The ncursesw renderer: shows the kit's grid in the terminal and decodes its keys to PC codes.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/kit/cp437.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace {

constexpr long long kFlushIntervalMs = 20;
constexpr long kGrowStepMs = 12;
constexpr int kEscDelayMs = 25;

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) in curses numbers.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct Renderer {
    SCREEN* screen = nullptr;
    FILE* tty = nullptr;  // /dev/tty when standard input or output is not the terminal
    int inFd = 0;
    int outFd = 1;
    bool active = false;
    bool dirty = false;
    long long lastFlushMs = 0;
    int colours = 0;  // 16, 8, or 0 for a monochrome terminal
    Cell shadow[kScreenRows][kScreenCols];
    bool shadowValid = false;
    int shownCursor = -1;  // the last curs_set value
};

Renderer g;

// What ncurses wants for a cell: its pair and the attributes it cannot express as a colour.
void CellStyle(uint8_t attr, attr_t& attrs, short& pair) {
    int fg = attr & 15;
    int bg = (attr >> 4) & 7;
    attrs = (attr & 128) ? A_BLINK : A_NORMAL;
    pair = 0;
    if (g.colours == 0) {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg >= 8) attrs |= A_BOLD;
        return;
    }
    if (g.colours < 16 && fg >= 8) {
        attrs |= A_BOLD;
        fg -= 8;
    }
    int p = bg * g.colours + fg + 1;
    pair = p < COLOR_PAIRS ? static_cast<short>(p) : 0;
}

void SetUpColours() {
    g.colours = 0;
    if (!has_colors() || start_color() != OK) return;
    g.colours = COLORS >= 16 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < g.colours; ++fg) {
            int p = bg * g.colours + fg + 1;
            if (p >= COLOR_PAIRS) continue;
            short curses = kPcToCurses[fg & 7];
            if (fg >= 8) curses = static_cast<short>(curses + 8);
            init_pair(static_cast<short>(p), curses, kPcToCurses[bg]);
        }
    }
}

// The terminal to draw on: standard input and output when both are one, else /dev/tty.
bool OpenTerminal() {
    if (isatty(0) && isatty(1)) {
        g.screen = newterm(nullptr, stdout, stdin);
        g.inFd = 0;
        g.outFd = 1;
    } else {
        g.tty = std::fopen("/dev/tty", "r+");
        if (g.tty == nullptr) return false;
        g.screen = newterm(nullptr, g.tty, g.tty);
        g.inFd = g.outFd = fileno(g.tty);
    }
    if (g.screen == nullptr && g.tty) {
        std::fclose(g.tty);
        g.tty = nullptr;
    }
    return g.screen != nullptr;
}

// Terminals and multiplexers differ in what they send for these keys, whatever terminfo says
// (cursor keys in normal or application mode, vt220 or rxvt function keys). Accept them all.
void DefineCommonKeys() {
    struct Sequence {
        const char* text;
        int key;
    };
    static const Sequence kSequences[] = {
        {"\x1b[A", KEY_UP},      {"\x1b[B", KEY_DOWN},    {"\x1b[C", KEY_RIGHT},
        {"\x1b[D", KEY_LEFT},    {"\x1bOA", KEY_UP},      {"\x1bOB", KEY_DOWN},
        {"\x1bOC", KEY_RIGHT},   {"\x1bOD", KEY_LEFT},    {"\x1b[H", KEY_HOME},
        {"\x1b[F", KEY_END},     {"\x1bOH", KEY_HOME},    {"\x1bOF", KEY_END},
        {"\x1b[1~", KEY_HOME},   {"\x1b[4~", KEY_END},    {"\x1b[7~", KEY_HOME},
        {"\x1b[8~", KEY_END},    {"\x1b[2~", KEY_IC},     {"\x1b[3~", KEY_DC},
        {"\x1b[5~", KEY_PPAGE},  {"\x1b[6~", KEY_NPAGE},  {"\x1bOP", KEY_F(1)},
        {"\x1bOQ", KEY_F(2)},    {"\x1bOR", KEY_F(3)},    {"\x1bOS", KEY_F(4)},
        {"\x1b[11~", KEY_F(1)},  {"\x1b[12~", KEY_F(2)},  {"\x1b[13~", KEY_F(3)},
        {"\x1b[14~", KEY_F(4)},  {"\x1b[15~", KEY_F(5)},  {"\x1b[17~", KEY_F(6)},
        {"\x1b[18~", KEY_F(7)},  {"\x1b[19~", KEY_F(8)},  {"\x1b[20~", KEY_F(9)},
        {"\x1b[21~", KEY_F(10)}, {"\x1b[23~", KEY_F(11)}, {"\x1b[24~", KEY_F(12)},
        {"\x1b[[A", KEY_F(1)},   {"\x1b[[B", KEY_F(2)},   {"\x1b[[C", KEY_F(3)},
        {"\x1b[[D", KEY_F(4)},   {"\x1b[[E", KEY_F(5)},   {"\x1bOM", KEY_ENTER},
    };
    for (const Sequence& s : kSequences) define_key(s.text, s.key);
}

void Redraw() {
    g.shadowValid = false;
    g.shownCursor = -1;
    clearok(curscr, TRUE);
    g.dirty = true;
    FlushScreen();
}

class TerminalAdapter : public DisplayAdapter {
  public:
    void Start() override {
        if (g.active) return;
        if (g.screen == nullptr) {
            // Only the character type: numbers elsewhere keep the C locale's format.
            std::setlocale(LC_CTYPE, "");
            if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
                std::setlocale(LC_CTYPE, "C.UTF-8");
            }
            if (!OpenTerminal()) return;  // no terminal: the grid alone, keys from the console
            set_escdelay(kEscDelayMs);
            raw();
            noecho();
            nonl();
            intrflush(stdscr, FALSE);
            keypad(stdscr, TRUE);
            meta(stdscr, TRUE);
            DefineCommonKeys();
            SetUpColours();
        }
        // Also after TerminalEnd: the next refresh takes the terminal back.
        g.active = true;
        Redraw();
    }
    void Changed() override { g.dirty = true; }
    void Present() override {
        if (!g.active) return;
        FlushScreen();
        // Long enough for the eye to see the step, short enough not to hold printing up.
        struct timespec step = {0, kGrowStepMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    void Bell() override {
        if (g.active) beep();
    }
};

TerminalAdapter g_adapter;

void PlaceCursor() {
    int rows = getmaxy(stdscr) < kScreenRows ? getmaxy(stdscr) : kScreenRows;
    int cols = getmaxx(stdscr) < kScreenCols ? getmaxx(stdscr) : kScreenCols;
    int row = CursorRow() - 1;
    int col = CursorCol() - 1;
    bool onScreen = row < rows && col < cols;
    if (onScreen) wmove(stdscr, row, col);
    int want = 0;
    if (CursorVisible() && onScreen) want = CurrentCursorShape() == CursorShape::HalfBlock ? 2 : 1;
    if (want != g.shownCursor) {
        // A terminal without the "very visible" cursor gets the normal one.
        if (curs_set(want) == ERR && want == 2) curs_set(1);
        g.shownCursor = want;
    }
}

// Waits up to timeoutMs for terminal input, with `mask` as the signal mask meanwhile; false
// when nothing came. A signal ends the wait too: after a resize the caller must ask ncurses
// again, which then answers KEY_RESIZE.
bool WaitInput(int timeoutMs, const sigset_t* mask) {
    pollfd fd{g.inFd, POLLIN, 0};
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    int r = ppoll(&fd, 1, timeoutMs < 0 ? nullptr : &limit, mask);
    if (r > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The terminal is gone: end as on a hang-up, and do not spin if that is ignored.
        raise(SIGHUP);
        poll(nullptr, 0, 100);
        return false;
    }
    return r > 0;
}

// The PC codes of one ncurses key; count 0 for keys a PC keyboard does not send.
void DecodeKey(int kind, wint_t key, unsigned char codes[2], int& count) {
    count = 0;
    auto extended = [&](int scan) {
        codes[0] = 0;
        codes[1] = static_cast<unsigned char>(scan);
        count = 2;
    };
    auto plain = [&](int code) {
        codes[0] = static_cast<unsigned char>(code);
        count = 1;
    };
    if (kind == KEY_CODE_YES) {
        if (key >= static_cast<wint_t>(KEY_F(1)) && key <= static_cast<wint_t>(KEY_F(10))) {
            extended(kScanF1 + static_cast<int>(key - KEY_F(1)));
            return;
        }
        switch (key) {
            case KEY_F(11):
                extended(133);
                break;
            case KEY_F(12):
                extended(134);
                break;
            case KEY_HOME:
            case KEY_A1:
                extended(kScanHome);
                break;
            case KEY_UP:
                extended(kScanUp);
                break;
            case KEY_PPAGE:
            case KEY_A3:
                extended(kScanPgUp);
                break;
            case KEY_LEFT:
                extended(kScanLeft);
                break;
            case KEY_RIGHT:
                extended(kScanRight);
                break;
            case KEY_END:
            case KEY_C1:
                extended(kScanEnd);
                break;
            case KEY_DOWN:
                extended(kScanDown);
                break;
            case KEY_NPAGE:
            case KEY_C3:
                extended(kScanPgDn);
                break;
            case KEY_IC:
                extended(kScanInsert);
                break;
            case KEY_DC:
                extended(kScanDelete);
                break;
            case KEY_ENTER:
                plain(kKeyEnter);
                break;
            case KEY_BACKSPACE:
                plain(kKeyBackspace);
                break;
            default:
                break;
        }
        return;
    }
    if (key == '\r') {
        plain(kKeyEnter);  // raw mode without nl: Enter sends CR, and Ctrl-J stays 10
    } else if (key == 127 || key == 8) {
        plain(kKeyBackspace);
    } else {
        int byte = UnicodeToCp437(static_cast<char32_t>(key));
        if (byte > 0) plain(byte);
    }
}

}  // namespace

DisplayAdapter* TerminalDisplay() {
    return &g_adapter;
}

bool TerminalActive() {
    return g.active;
}

void FlushScreenIfDue() {
    if (!g.dirty || !g.active) return;
    if (MonotonicMs() - g.lastFlushMs >= kFlushIntervalMs) FlushScreen();
}

void FlushScreen() {
    if (!g.active) return;
    int rows = getmaxy(stdscr) < kScreenRows ? getmaxy(stdscr) : kScreenRows;
    int cols = getmaxx(stdscr) < kScreenCols ? getmaxx(stdscr) : kScreenCols;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            Cell cell = ScreenCell(r + 1, c + 1);
            if (g.shadowValid && g.shadow[r][c] == cell) continue;
            g.shadow[r][c] = cell;
            attr_t attrs;
            short pair;
            CellStyle(cell.attr, attrs, pair);
            wchar_t text[2] = {static_cast<wchar_t>(kCp437ToUnicode[cell.ch]), 0};
            cchar_t cc;
            setcchar(&cc, text, attrs, pair, nullptr);
            // The bottom-right cell reports an error because the cursor cannot advance; it is
            // written all the same.
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    g.shadowValid = rows == kScreenRows && cols == kScreenCols;
    PlaceCursor();
    wnoutrefresh(stdscr);
    doupdate();
    g.dirty = false;
    g.lastFlushMs = MonotonicMs();
}

void TerminalEnd(bool saveScreen) {
    if (!g.active) return;
    g.active = false;
    curs_set(1);
    endwin();
    if (!saveScreen) {
        static const char kClearHome[] = "\x1b[H\x1b[2J";
        ssize_t ignored = write(g.outFd, kClearHome, sizeof kClearHome - 1);
        (void)ignored;
    }
}

bool TerminalReadKey(int timeoutMs, unsigned char codes[2], int& count) {
    count = 0;
    if (!g.active) return false;
    long long deadline = timeoutMs < 0 ? -1 : MonotonicMs() + timeoutMs;
    wtimeout(stdscr, 0);
    // A waiting read holds SIGWINCH back except inside the wait itself, so that a resize arriving
    // just after ncurses was asked still ends the wait.
    struct HoldResize {
        sigset_t waitMask;
        bool held = false;
        explicit HoldResize(bool hold) {
            if (!hold) return;
            sigset_t winch;
            sigemptyset(&winch);
            sigaddset(&winch, SIGWINCH);
            held = sigprocmask(SIG_BLOCK, &winch, &waitMask) == 0;
        }
        ~HoldResize() {
            if (held) sigprocmask(SIG_SETMASK, &waitMask, nullptr);
        }
        const sigset_t* Mask() const { return held ? &waitMask : nullptr; }
    } hold(timeoutMs != 0);  // a poll with no wait costs no system calls for this
    while (true) {
        wint_t key = 0;
        int kind = wget_wch(stdscr, &key);
        if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
            Redraw();
            continue;
        }
        if (kind != ERR) {
            DecodeKey(kind, key, codes, count);
            if (count > 0) return true;
            continue;  // a key without a PC code: wait for the next
        }
        int wait = -1;
        if (deadline >= 0) {
            long long left = deadline - MonotonicMs();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        if (!WaitInput(wait, hold.Mask()) && deadline >= 0 && MonotonicMs() >= deadline) {
            return false;
        }
    }
}

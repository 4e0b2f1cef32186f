// The ncursesw renderer: shows the kit's grid in the terminal and decodes its keys to PC codes.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/deferred_end.h"
#include "platform/key_decoder.h"
#include "platform/kit/cp437.h"
#include "platform/kit/unicode.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

// Bytes decoded to neither a PC key nor a typed character (Shift-F1, a stray byte) are dropped.
bool IsKey(const TypedKey& key) {
    return key.Code.Kind != KeyKind::None || key.Char != 0;
}

constexpr long long kFlushIntervalMs = 20;
constexpr long kGrowStepMs = 12;
constexpr int kEscDelayMs = 25;
// ncurses keeps a cell for every place of the terminal and fails on absurd sizes (a terminal
// can claim 65535 x 65535); only the top left 80 x 25 is ever drawn.
constexpr int kMaxTerminalSide = 512;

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
    int shownCursor = -1;      // the last curs_set value
    std::string pending;       // input bytes not yet a whole key
    bool noticeShown = false;  // the terminal was too small at the last flush
    bool utf8 = false;         // the terminal's character set can show more than ASCII
    char32_t replacement = U'?';
    std::string termType;  // the type to start with when TERM's own entry is missing
};

Renderer gRenderer;
volatile sig_atomic_t gResized = 0;

// Our own resize handler, installed before ncurses starts, keeps ncurses from taking the
// terminal's size unchecked: the size is clamped first (ApplyTerminalSize).
void NoteResize(int) {
    gResized = 1;
}

int ClampSide(int side) {
    return side < 1 ? 1 : (side > kMaxTerminalSide ? kMaxTerminalSide : side);
}

bool TerminalSize(int fd, int& rows, int& cols) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    cols = size.ws_col;
    return true;
}

void ApplyTerminalSize() {
    int rows = 0;
    int cols = 0;
    if (TerminalSize(gRenderer.outFd, rows, cols)) resizeterm(ClampSide(rows), ClampSide(cols));
}

// newterm takes the size from LINES and COLUMNS when they are set: an absurd size reaches it
// clamped that way, and the user's own values are left alone otherwise.
struct StartSize {
    bool overridden = false;
    explicit StartSize(int fd) {
        int rows = 0;
        int cols = 0;
        if (!TerminalSize(fd, rows, cols)) return;
        if (rows == ClampSide(rows) && cols == ClampSide(cols)) return;
        overridden = true;
        setenv("LINES", std::to_string(ClampSide(rows)).c_str(), 1);
        setenv("COLUMNS", std::to_string(ClampSide(cols)).c_str(), 1);
    }
    ~StartSize() {
        if (!overridden) return;
        unsetenv("LINES");
        unsetenv("COLUMNS");
    }
};

// What ncurses wants for a cell: its pair and the attributes it cannot express as a colour.
void CellStyle(uint8_t attr, attr_t& attrs, short& pair) {
    int fg = attr & 15;
    int bg = (attr >> 4) & 7;
    attrs = (attr & 128) ? A_BLINK : A_NORMAL;
    pair = 0;
    if (gRenderer.colours == 0) {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg >= 8) attrs |= A_BOLD;
        return;
    }
    if (gRenderer.colours < 16 && fg >= 8) {
        attrs |= A_BOLD;
        fg -= 8;
    }
    int p = bg * gRenderer.colours + fg + 1;
    pair = p < COLOR_PAIRS ? static_cast<short>(p) : 0;
}

void SetUpColours() {
    gRenderer.colours = 0;
    if (!has_colors() || start_color() != OK) return;
    gRenderer.colours = COLORS >= 16 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < gRenderer.colours; ++fg) {
            int p = bg * gRenderer.colours + fg + 1;
            if (p >= COLOR_PAIRS) continue;
            short curses = kPcToCurses[fg & 7];
            if (fg >= 8) curses = static_cast<short>(curses + 8);
            init_pair(static_cast<short>(p), curses, kPcToCurses[bg]);
        }
    }
}

// Null: the type TERM names.
const char* TermType() {
    return gRenderer.termType.empty() ? nullptr : gRenderer.termType.c_str();
}

// The terminal to draw on: standard input and output when both are one, else /dev/tty.
bool OpenTerminal() {
    struct sigaction resize {};
    resize.sa_handler = NoteResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);
    if (isatty(0) && isatty(1)) {
        StartSize size(1);
        gRenderer.screen = newterm(TermType(), stdout, stdin);
        gRenderer.inFd = 0;
        gRenderer.outFd = 1;
    } else {
        gRenderer.tty = std::fopen("/dev/tty", "r+");
        if (gRenderer.tty == nullptr) return false;
        StartSize size(fileno(gRenderer.tty));
        gRenderer.screen = newterm(TermType(), gRenderer.tty, gRenderer.tty);
        gRenderer.inFd = gRenderer.outFd = fileno(gRenderer.tty);
    }
    if (gRenderer.screen == nullptr && gRenderer.tty) {
        std::fclose(gRenderer.tty);
        gRenderer.tty = nullptr;
    }
    return gRenderer.screen != nullptr;
}

void Redraw() {
    gRenderer.shadowValid = false;
    gRenderer.shownCursor = -1;
    clearok(curscr, TRUE);
    gRenderer.dirty = true;
    FlushScreen();
}

class TerminalAdapter : public DisplayAdapter {
  public:
    void Start() override {
        if (gRenderer.active) return;
        if (gRenderer.screen == nullptr) {
            // Only the character type: numbers elsewhere keep the C locale's format.
            std::setlocale(LC_CTYPE, "");
            if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
                std::setlocale(LC_CTYPE, "C.UTF-8");
            }
            gRenderer.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
            gRenderer.replacement =
                gRenderer.utf8 && wcwidth(static_cast<wchar_t>(kReplacementChar)) == 1
                    ? kReplacementChar
                    : U'?';
            if (!OpenTerminal()) return;  // no terminal: the grid alone, keys from the console
            raw();
            noecho();
            nonl();
            intrflush(stdscr, FALSE);
            // Keys come as bytes, decoded by DecodeKey: the terminal stays in its normal cursor
            // mode, whose sequences DecodeKey knows as well as the application mode's.
            keypad(stdscr, FALSE);
            meta(stdscr, TRUE);
            SetUpColours();
        }
        // Also after TerminalEnd: the next refresh takes the terminal back.
        gRenderer.active = true;
        Redraw();
    }
    void Changed() override { gRenderer.dirty = true; }
    void Present() override {
        if (!gRenderer.active) return;
        FlushScreen();
        // Long enough for the eye to see the step, short enough not to hold printing up.
        struct timespec step = {0, kGrowStepMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    void Bell() override {
        if (gRenderer.active) beep();
    }
};

TerminalAdapter gAdapter;

// Grid rows left out at the top: an 80 x 24 terminal shows rows 2 to 25, so that the command
// bar and the bottom frames stay in view and only the banner row is lost.
int SkippedRows() {
    return getmaxy(stdscr) < kScreenRows ? 1 : 0;
}

// A terminal that cannot show rows 2 to 25 in full says so in its middle instead.
bool TooSmall() {
    return getmaxy(stdscr) < kScreenRows - 1 || getmaxx(stdscr) < kScreenCols;
}

void ShowTooSmallNotice() {
    std::string program = program_invocation_short_name;
    std::wstring need = std::wstring(program.begin(), program.end()) + L" needs " +
                        std::to_wstring(kScreenCols) + L" \u00D7 " +
                        std::to_wstring(kScreenRows - 1) + L";";
    std::wstring have = L"this terminal is " + std::to_wstring(getmaxx(stdscr)) + L" \u00D7 " +
                        std::to_wstring(getmaxy(stdscr));
    werase(stdscr);
    int cols = getmaxx(stdscr);
    int row = getmaxy(stdscr) / 2;
    auto centred = [&](int at, const std::wstring& text) {
        int length = static_cast<int>(text.size());
        int col = cols > length ? (cols - length) / 2 : 0;
        mvwaddnwstr(stdscr, at, col, text.c_str(), cols - col);
    };
    // One line where it fits, else two.
    if (static_cast<int>(need.size() + 1 + have.size()) <= cols) {
        centred(row, need + L" " + have);
    } else {
        centred(row > 0 ? row - 1 : 0, need);
        centred(row, have);
    }
    if (gRenderer.shownCursor != 0) {
        curs_set(0);
        gRenderer.shownCursor = 0;
    }
}

// Whether the terminal shows cp in `cells` cells, as the grid counts them.
bool Showable(char32_t cp, int cells) {
    if (cp < 0x80) return true;
    return gRenderer.utf8 && wcwidth(static_cast<wchar_t>(cp)) == cells;
}

void PutCell(int r, int c, char32_t ch, attr_t attrs, short pair) {
    wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    // The bottom-right cell reports an error because the cursor cannot advance; it is written
    // all the same.
    mvwadd_wch(stdscr, r, c, &cc);
}

void PlaceCursor() {
    int skip = SkippedRows();
    int rows = getmaxy(stdscr) < kScreenRows - skip ? getmaxy(stdscr) : kScreenRows - skip;
    int cols = getmaxx(stdscr) < kScreenCols ? getmaxx(stdscr) : kScreenCols;
    int row = CursorRow() - 1 - skip;
    int col = CursorCol() - 1;
    bool onScreen = row >= 0 && row < rows && col < cols;
    if (onScreen) wmove(stdscr, row, col);
    int want = 0;
    if (CursorVisible() && onScreen) want = CurrentCursorShape() == CursorShape::HalfBlock ? 2 : 1;
    if (want != gRenderer.shownCursor) {
        // A terminal without the "very visible" cursor gets the normal one.
        if (curs_set(want) == ERR && want == 2) curs_set(1);
        gRenderer.shownCursor = want;
    }
}

// Waits up to timeoutMs for terminal input, with `mask` as the signal mask meanwhile; false
// when nothing came. A signal ends the wait too: after a resize the caller must look at the
// terminal's new size.
bool WaitInput(int timeoutMs, const sigset_t* mask) {
    pollfd fd{gRenderer.inFd, POLLIN, 0};
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    // A terminating signal that came just before the wait left its ending to the main flow: it
    // is taken up here, and the signals are held from that look until the wait begins, or the
    // wait would sleep through it until the alarm ended the program without its output.
    // SIGALRM is that alarm; the faults cannot be held.
    sigset_t held, before;
    sigfillset(&held);
    for (int sig : {SIGALRM, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before);
    EndOnDeferredSignal();
    int r = ppoll(&fd, 1, timeoutMs < 0 ? nullptr : &limit, mask != nullptr ? mask : &before);
    if (r < 0 && errno == EINTR) EndOnDeferredSignal();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (r > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The terminal is gone: end as on a hang-up, and do not spin if that is ignored.
        raise(SIGHUP);
        poll(nullptr, 0, 100);
        return false;
    }
    return r > 0;
}

// Emulators that follow xterm closely. Their own entries come with ncurses-term or the
// emulator's package, which a machine reached over ssh often lacks.
constexpr const char* kFallbackTerm = "xterm-256color";

bool XtermCompatible(std::string_view term) {
    if (term.find("xterm") != std::string_view::npos) return true;
    for (std::string_view family : {"alacritty", "foot", "kitty", "wezterm"}) {
        if (term == family || (term.size() > family.size() && term.starts_with(family) &&
                               term[family.size()] == '-')) {
            return true;
        }
    }
    return false;
}

// The descriptor a take-over would draw on, -1 when there is no terminal; close it after use.
int OpenTerminalDescriptor() {
    if (isatty(0) && isatty(1)) return dup(1);
    return open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

// ncurses keeps a small record from its start-up for the whole run, and when the terminal type
// is unknown it cannot be given back (there is no screen to delete). fontconfig loses a few
// hundred bytes reading the system's configuration, once, whatever its caller does. Neither is
// a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:new_prescr\nleak:libfontconfig.so\n";
}

// The suppressions are ours to know: the sanitizer build writes nothing of them on standard
// error, which a program's users read.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

TerminalCheck CheckTerminal(std::string& why) {
    int fd = OpenTerminalDescriptor();
    if (fd < 0) return TerminalCheck::None;
    const char* term = std::getenv("TERM");
    TerminalCheck result = TerminalCheck::Usable;
    gRenderer.termType.clear();
    int found = 0;
    if (term == nullptr || *term == '\0') {
        why = "TERM is not set, so the terminal's type is unknown";
        result = TerminalCheck::Unusable;
    } else if (setupterm(term, fd, &found) != OK || found != 1) {
        if (XtermCompatible(term) && setupterm(kFallbackTerm, fd, &found) == OK && found == 1) {
            gRenderer.termType = kFallbackTerm;
            why = std::string("the terminal type \"") + term + "\" is unknown here; using " +
                  kFallbackTerm;
            result = TerminalCheck::Substituted;
        } else {
            why = std::string("the terminal type \"") + term + "\" is unknown here";
            result = TerminalCheck::Unusable;
        }
    }
    if (result != TerminalCheck::Unusable) {
        const char* place = tigetstr("cup");
        if (place == nullptr || place == reinterpret_cast<const char*>(-1)) {
            why = std::string("the terminal type \"") + term + "\" cannot place the cursor";
            result = TerminalCheck::Unusable;
        }
    }
    if (TERMINAL* loaded = set_curterm(nullptr)) del_curterm(loaded);
    close(fd);
    return result;
}

DisplayAdapter* TerminalDisplay() {
    return &gAdapter;
}

bool TerminalActive() {
    return gRenderer.active;
}

int TerminalInputDescriptor() {
    return gRenderer.active ? gRenderer.inFd : -1;
}

void FlushScreenIfDue() {
    if (!gRenderer.dirty || !gRenderer.active) return;
    if (LastMonotonicMs() - gRenderer.lastFlushMs >= kFlushIntervalMs) FlushScreen();
}

void FlushScreen() {
    if (!gRenderer.active) return;
    if (TooSmall()) {
        ShowTooSmallNotice();
        gRenderer.shadowValid = false;
        gRenderer.noticeShown = true;
    } else {
        if (gRenderer.noticeShown) werase(stdscr);  // the notice may reach beyond the 80 columns
        gRenderer.noticeShown = false;
        int skip = SkippedRows();
        SettleScreen();
        for (int r = 0; r + skip < kScreenRows; ++r) {
            int row = r + skip;  // the grid's row, from 0
            for (int c = 0; c < kScreenCols; ++c) {
                Cell cell = ScreenCell(row + 1, c + 1);
                // A wide character goes out with its right half; a half without its partner
                // shows blank.
                int span = 1;
                char32_t shown = cell.ch;
                if (cell.ch == kWideTail) {
                    shown = U' ';
                } else if (cell.ch >= 0x1100 && CharColumns(cell.ch) == 2) {
                    if (c + 1 < kScreenCols && ScreenCell(row + 1, c + 2).ch == kWideTail) {
                        span = 2;
                    } else {
                        shown = U' ';
                    }
                }
                Cell tail = span == 2 ? ScreenCell(row + 1, c + 2) : Cell{};
                if (gRenderer.shadowValid && gRenderer.shadow[row][c] == cell &&
                    (span == 1 || gRenderer.shadow[row][c + 1] == tail)) {
                    c += span - 1;
                    continue;
                }
                gRenderer.shadow[row][c] = cell;
                if (span == 2) gRenderer.shadow[row][c + 1] = tail;
                bool replaced = !Showable(shown, span);
                if (replaced) shown = gRenderer.replacement;
                attr_t attrs;
                short pair;
                CellStyle(cell.attr, attrs, pair);
                PutCell(r, c, shown, attrs, pair);
                if (replaced && span == 2) PutCell(r, c + 1, U' ', attrs, pair);
                c += span - 1;
            }
        }
        // Rows are drawn shifted by the skip, which only a resize changes (and a resize
        // redraws everything).
        gRenderer.shadowValid = true;
        PlaceCursor();
    }
    wnoutrefresh(stdscr);
    doupdate();
    gRenderer.dirty = false;
    gRenderer.lastFlushMs = MonotonicMs();
}

void TerminalEnd(bool saveScreen) {
    if (!gRenderer.active) return;
    gRenderer.active = false;
    curs_set(1);
    endwin();
    if (!saveScreen) {
        static const char kClearHome[] = "\x1b[H\x1b[2J";
        ssize_t ignored = write(gRenderer.outFd, kClearHome, sizeof kClearHome - 1);
        (void)ignored;
    }
}

bool TerminalReadKey(int timeoutMs, TypedKey& key) {
    key = TypedKey{};
    if (!gRenderer.active) return false;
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
        if (gResized != 0) {
            gResized = 0;
            ApplyTerminalSize();
            Redraw();
        }
        if (!gRenderer.pending.empty()) {
            DecodedKey decoded = DecodeKey(gRenderer.pending, false);
            if (decoded.used > 0) {
                gRenderer.pending.erase(0, decoded.used);
                if (!IsKey(decoded.key)) continue;  // a key without a PC code
                key = decoded.key;
                return true;
            }
        }
        int byte = wgetch(stdscr);
        if (byte == KEY_RESIZE) {
            Redraw();
            continue;
        }
        if (byte != ERR) {
            gRenderer.pending.push_back(static_cast<char>(byte));
            continue;
        }
        if (!gRenderer.pending.empty()) {
            // The start of a sequence: the rest follows at once, or it was a key of its own
            // (ESC alone).
            if (WaitInput(kEscDelayMs, hold.Mask())) continue;
            DecodedKey decoded = DecodeKey(gRenderer.pending, true);
            gRenderer.pending.erase(0, decoded.used);
            if (!IsKey(decoded.key)) continue;
            key = decoded.key;
            return true;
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

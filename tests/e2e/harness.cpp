// End-to-end harness: runs the programs with pipes or in a pseudo-terminal (80 x 25 unless
// resized) read back by libvterm.
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/unicode.h"

namespace {

// Starting size of both the pseudo-terminal and the libvterm screen; Resize changes the session's
// own rows and cols, but every session starts at 25 x 80.
constexpr int kRows = 25;
constexpr int kCols = 80;

// Steady clock, so a change of the wall clock cannot stretch or cut a deadline.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds left, clamped at 0; every caller treats 0 as "timed out". For example, deadline
// 1000 and now 1030 give 0, not -30.
int Remaining(long long deadline) {
    long long left = deadline - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts from an empty map, not from the runner's environment. Unless exactEnv is set, it adds a
// small base: PATH and HOME from the runner (with fallbacks), TERM, LANG and a config home that
// points nowhere. Because it is a std::map, the result is sorted by name with one entry per name.
std::vector<std::string> BuildEnvironment(const RunOptions& options) {
    std::map<std::string, std::string> env;
    if (!options.exactEnv) {
        const char* path = getenv("PATH");
        const char* home = getenv("HOME");
        env["PATH"] = path ? path : "/usr/local/bin:/usr/bin:/bin";
        env["HOME"] = home ? home : "/tmp";
        env["TERM"] = "xterm-256color";
        env["LANG"] = "C.UTF-8";
        // The user's own per-user configuration must not reach a test.
        env["XDG_CONFIG_HOME"] = "/nonexistent/qspool-test-config";
    }
    // Applied after the base, so a test's value replaces it; an empty string replaces it with an
    // empty value rather than removing it.
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// In the child after fork: never returns.
[[noreturn]] void ExecChild(const std::string& program, const RunOptions& options,
                            const std::vector<std::string>& env) {
    // Exit codes tell the harness's own failures apart: 126 for a bad working directory, 127 when
    // exec fails, 125 for a redirection in RedirectStreams.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
        dprintf(2, "harness: cannot enter %s: %s\n", options.cwd.c_str(), strerror(errno));
        _exit(126);
    }
    // argv[0] is the program path exactly as given; the pointers borrow the strings of options and
    // env, which outlive the execve call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // The test runner may ignore signals; the program must start with the defaults.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // execve does not search PATH, so program must be a path to the file, such as QSPOOL_BIN or
    // /bin/sh.
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve failed, since a successful execve does not return.
    dprintf(2, "harness: cannot run %s: %s\n", program.c_str(), strerror(errno));
    _exit(127);
}

// In a terminal session's child: standard input from a pipe or a file, standard error into a
// file, instead of the terminal.
void RedirectStreams(const RunOptions& options) {
    // Truncated on each run, so the file holds only this run's standard error.
    if (!options.stderrFile.empty()) {
        int fd = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(125);
        dup2(fd, 2);
        close(fd);
    }
    // stdinPipe wins over stdinFile when both are set.
    if (options.stdinPipe) {
        int ends[2];
        if (pipe(ends) != 0) _exit(125);
        // The pipe's buffer holds the bytes, so no writer process is needed.
        const std::string& bytes = *options.stdinPipe;
        if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            _exit(125);
        }
        // Closing the write end before exec means the program reads the bytes and then end of
        // file.
        close(ends[1]);
        dup2(ends[0], 0);
        close(ends[0]);
    } else if (!options.stdinFile.empty()) {
        int fd = open(options.stdinFile.c_str(), O_RDONLY);
        if (fd < 0) _exit(125);
        dup2(fd, 0);
        close(fd);
    }
}

// Uses the shell's convention for signals: 128 plus the signal number, so SIGKILL (9) gives 137.
// Anything else, such as a stopped child, gives -1.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The loops below depend on read and write returning EAGAIN instead of blocking.
void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// ---- Console runs ----

ConsoleResult RunConsoleProgram(const std::string& program, const RunOptions& options,
                                int timeoutMs) {
    // If a pipe or fork fails, this returns the default-constructed result without running
    // anything; each such path closes the pipes it already made.
    ConsoleResult result;
    int in[2];
    int out[2];
    // Stays at -1 unless separateErrors is set; the program's standard error then shares the
    // output pipe, so both streams interleave in result.output.
    int err[2] = {-1, -1};
    if (pipe(in) != 0) return result;
    if (pipe(out) != 0 || (options.separateErrors && pipe(err) != 0)) {
        close(in[0]);
        close(in[1]);
        return result;
    }
    std::vector<std::string> env = BuildEnvironment(options);
    pid_t pid = fork();
    // Child: wires the pipes onto descriptors 0, 1 and 2, then closes every original end so that
    // only the duplicates stay open.
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(options.separateErrors ? err[1] : out[1], 2);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (options.separateErrors) {
            close(err[0]);
            close(err[1]);
        }
        // Without a controlling terminal, an attempt to open /dev/tty fails, as it would in a
        // pipeline.
        setsid();  // no controlling terminal: the program must behave as when piped
        ExecChild(program, options, env);
    }
    // The parent must drop the child's ends; if it kept out[1] open, the output pipe would never
    // report end of file and the loop would run until the deadline.
    close(in[0]);
    close(out[1]);
    if (options.separateErrors) close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        if (options.separateErrors) close(err[0]);
        return result;
    }
    // Non-blocking on all three ends, so one poll loop can feed input while it drains output, and
    // a program that writes a lot before reading all its input cannot deadlock with the harness.
    SetNonBlocking(in[1]);
    SetNonBlocking(out[0]);
    int errFd = options.separateErrors ? err[0] : -1;
    if (errFd >= 0) SetNonBlocking(errFd);
    int outFd = out[0];
    // SIGPIPE would end the test runner when the program stops reading its input early.
    struct sigaction ignore {};
    // The old disposition is kept and restored once the child has been reaped.
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);

    size_t written = 0;
    int inFd = in[1];
    // With no input, standard input is closed at once, so the program sees end of file on its
    // first read.
    if (options.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    long long deadline = NowMs() + timeoutMs;
    bool timedOut = false;
    bool signaled = false;
    // Reads what one output pipe holds; false once its writers are gone.
    auto drain = [](int fd, std::string& into) {
        char buf[4096];
        ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            into.append(buf, static_cast<size_t>(r));
            return true;
        }
        // EAGAIN and EINTR keep the descriptor open; a return of 0 (every writer gone) or any
        // other error tells the caller to close it.
        return r < 0 && (errno == EAGAIN || errno == EINTR);
    };
    // Ends when both output pipes reach end of file, not when the process exits; waitpid below
    // then waits for the exit itself.
    while (outFd >= 0 || errFd >= 0) {
        // The set of watched descriptors changes between rounds, so each one's slot is recorded to
        // find its revents.
        pollfd fds[3];
        int n = 0;
        int outAt = -1;
        int errAt = -1;
        int inAt = -1;
        if (outFd >= 0) {
            outAt = n;
            fds[n++] = {outFd, POLLIN, 0};
        }
        if (errFd >= 0) {
            errAt = n;
            fds[n++] = {errFd, POLLIN, 0};
        }
        if (inFd >= 0) {
            inAt = n;
            fds[n++] = {inFd, POLLOUT, 0};
        }
        int left = Remaining(deadline);
        // A timeout leaves the loop; the child is killed below.
        if (left == 0) {
            timedOut = true;
            break;
        }
        // While a signal is still pending, poll waits at most 50 ms, so signalWhen is checked at
        // least that often.
        bool watching = options.signal != 0 && !signaled;
        if (poll(fds, n, watching ? std::min(left, 50) : left) < 0 && errno != EINTR) break;
        // POLLHUP alone still goes through drain: the pipe may hold unread bytes, and only a read
        // of 0 closes it.
        if (errAt >= 0 && (fds[errAt].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !drain(errFd, result.errors)) {
            close(errFd);
            errFd = -1;
        }
        if (outAt >= 0 && (fds[outAt].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !drain(outFd, result.output)) {
            close(outFd);
            outFd = -1;
        }
        // signalWhen sees everything read so far from both streams; the signal is sent at most
        // once.
        if (options.signal != 0 && !signaled && options.signalWhen &&
            options.signalWhen(result.output, result.errors)) {
            kill(pid, options.signal);
            signaled = true;
        }
        // A partial write advances `written`, and the rest goes out on the next POLLOUT.
        if (inAt >= 0 && (fds[inAt].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(inFd, options.input.data() + written, options.input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // With SIGPIPE ignored, a program that stopped reading gives EPIPE here; the input is
            // then counted as sent so that its end gets closed.
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
            if (written >= options.input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    // Closing an output pipe that is still open lets a child that is still writing get SIGPIPE
    // instead of blocking.
    if (inFd >= 0) close(inFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    // Only on timeout: the kill makes sure the blocking waitpid below returns, and the exit code
    // usually becomes 137.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Retried only on EINTR; any other failure leaves status 0, which decodes as exit code 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = DecodeStatus(status);
    // Restored after the child is reaped, so the runner does not lose its own SIGPIPE disposition.
    sigaction(SIGPIPE, &old, nullptr);
    return result;
}

// ---- Terminal sessions ----

struct TerminalSession::Impl {
    // Master side of the pseudo-terminal; it stays -1 when forkpty failed, and every writer checks
    // for that.
    int master = -1;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    // Set only by OnSetTermProp, from the escape sequences libvterm interprets.
    bool altScreen = false;
    bool cursorVisible = true;
    // Set once a read finds the terminal closed; Pump then returns false without touching the
    // descriptor.
    bool eof = false;
    // Together with exitCode, filled in once by TryReap; exitCode stays -1 until then.
    bool reaped = false;
    int exitCode = -1;
    pid_t pid = -1;
    // The size that RowText, ScreenText and the bounds checks use; Resize updates it, ClaimSize
    // does not.
    int rows = kRows;
    int cols = kCols;
    // Every byte the program wrote, escapes included, before libvterm interprets them; tests
    // search it for text that the screen no longer shows.
    std::string raw;

    // Only the alternate-screen and cursor-visibility properties are tracked; returning 1 lets
    // libvterm apply every property as usual.
    static int OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = val->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean;
        return 1;
    }

    // Answers to the terminal's queries (cursor position reports and the like) go back.
    static void OnOutput(const char* s, size_t len, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (self->master >= 0) {
            // The answer is best effort: a failed write is dropped.
            ssize_t ignored = write(self->master, s, len);
            (void)ignored;
        }
    }

    // Reads what is there now (waiting up to timeoutMs for the first bytes); false at the end.
    bool Pump(int timeoutMs) {
        // Once eof is set, every later call returns false at once, which is how callers learn that
        // no more output will come.
        if (eof) return false;
        pollfd fd{master, POLLIN, 0};
        int ready = poll(&fd, 1, timeoutMs);
        // Both a timeout and a failed poll count as "nothing yet", not as the end.
        if (ready <= 0) return true;
        while (true) {
            char buf[8192];
            ssize_t r = read(master, buf, sizeof buf);
            if (r > 0) {
                raw.append(buf, static_cast<size_t>(r));
                vterm_input_write(vt, buf, static_cast<size_t>(r));
                continue;
            }
            // The reads continue until EAGAIN, so one call takes everything already buffered,
            // however many reads that needs.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && errno == EAGAIN) return true;
            eof = true;  // EIO: the program and everything it started closed the terminal
            return false;
        }
    }

    // Never blocks (WNOHANG); after one successful reap it keeps returning true without calling
    // waitpid again.
    bool TryReap() {
        if (reaped) return true;
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            reaped = true;
            exitCode = DecodeStatus(status);
        }
        return reaped;
    }
};

// The child applies RedirectStreams before exec, so redirected streams replace the terminal only
// for standard input and error; the parent builds the emulator after the fork, and output written
// meanwhile waits in the terminal's buffer.
TerminalSession::TerminalSession(const std::string& program, const RunOptions& options)
    : impl_(new Impl) {
    std::vector<std::string> env = BuildEnvironment(options);
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        RedirectStreams(options);
        ExecChild(program, options, env);
    }
    impl_->master = master;
    impl_->pid = pid;
    pid_ = pid;
    // A failed fork looks like a program that has already ended: WaitForExit returns true at once,
    // ExitCode gives -1, and SendText sends nothing because master stays -1.
    if (pid < 0) {
        impl_->eof = true;
        impl_->reaped = true;
    } else {
        SetNonBlocking(master);
    }
    impl_->vt = vterm_new(kRows, kCols);
    vterm_set_utf8(impl_->vt, 1);
    // Lets the terminal's answers to the program's queries reach the program through OnOutput.
    vterm_output_set_callback(impl_->vt, &Impl::OnOutput, impl_);
    impl_->screen = vterm_obtain_screen(impl_->vt);
    // Only the terminal-property callback is set; the screen keeps its own cell contents, which
    // CellChar and CellAttr read back.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, &Impl::OnSetTermProp, nullptr, nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(impl_->screen, &callbacks, impl_);
    // Keeps a separate alternate buffer and reports switches to it through OnSetTermProp.
    vterm_screen_enable_altscreen(impl_->screen, 1);
    vterm_screen_reset(impl_->screen, 1);
}

// An unreaped child is killed and waited for, so no program outlives its test; pid > 0 skips this
// when the fork failed.
TerminalSession::~TerminalSession() {
    if (!impl_->reaped && impl_->pid > 0) {
        kill(impl_->pid, SIGKILL);
        int status = 0;
        while (waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (impl_->master >= 0) close(impl_->master);
    vterm_free(impl_->vt);
    delete impl_;
}

// Gives up after 5 seconds or on a hard write error, leaving the rest unsent without reporting it;
// EAGAIN and EINTR lead to an output pump and a retry.
void TerminalSession::SendText(std::string_view text) {
    size_t done = 0;
    long long deadline = NowMs() + 5000;
    while (done < text.size() && impl_->master >= 0 && Remaining(deadline) > 0) {
        ssize_t w = write(impl_->master, text.data() + done, text.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            // The program is not reading: take its output so that it can go on.
            impl_->Pump(10);
        }
    }
}

// Cursor keys use the CSI A to D form and F1 the SS3 P form; a program that expects the other
// cursor-key mode will not recognise them.
void TerminalSession::SendKey(Key key) {
    switch (key) {
        case Key::F1:
            SendText("\x1bOP");
            break;
        case Key::Up:
            SendText("\x1b[A");
            break;
        case Key::Down:
            SendText("\x1b[B");
            break;
        case Key::Right:
            SendText("\x1b[C");
            break;
        case Key::Left:
            SendText("\x1b[D");
            break;
        case Key::PgUp:
            SendText("\x1b[5~");
            break;
        case Key::PgDn:
            SendText("\x1b[6~");
            break;
        case Key::Home:
            SendText("\x1b[H");
            break;
        case Key::End:
            SendText("\x1b[F");
            break;
        case Key::Esc:
            SendText("\x1b");
            break;
        // The terminal's ICRNL input mode turns CR into NL for a program that reads in line mode.
        case Key::Enter:
            SendText("\r");
            break;
        case Key::Backspace:
            SendText("\x7f");
            break;
    }
}

// The condition is tested before any pump, so one that already holds returns true without waiting;
// after the terminal closes it gets one last test.
bool TerminalSession::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    long long deadline = NowMs() + timeoutMs;
    while (true) {
        if (condition()) return true;
        int left = Remaining(deadline);
        if (left == 0) return false;
        // In short slices: a condition that no output announces (the terminal's modes, a
        // file) is seen soon after it holds.
        if (!impl_->Pump(std::min(left, 20))) return condition();  // nothing more will come
    }
}

// ScreenText joins rows with '\n', so text that wraps across two rows does not match; the right
// halves of wide characters are left out, so text matches as written.
bool TerminalSession::WaitForText(std::string_view utf8, int timeoutMs) {
    return WaitFor([&] { return ScreenText().find(utf8) != std::string::npos; }, timeoutMs);
}

// Returns false only when the process has not been reaped by the deadline; once it has, the result
// is true even if the drain below stops early.
bool TerminalSession::WaitForExit(int timeoutMs) {
    long long deadline = NowMs() + timeoutMs;
    while (!impl_->TryReap()) {
        int left = Remaining(deadline);
        if (left == 0) return false;
        if (!impl_->eof) {
            // Output first, so that a program blocked on a full terminal can finish.
            impl_->Pump(std::min(left, 50));
        } else {
            // The terminal is closed; the process is about to be reapable.
            poll(nullptr, 0, std::min(left, 5));
        }
    }
    // What the program wrote before it ended is still in the terminal's buffer, and may reach
    // this side only a moment after the exit: read until the terminal reports its end (or a
    // process the program started still holds it open, for at most a second).
    long long drainDeadline = NowMs() + 1000;
    // Pump returns false once the terminal reports its end, which ends the drain before the second
    // runs out.
    while (Remaining(drainDeadline) > 0 && impl_->Pump(std::min(Remaining(drainDeadline), 50))) {
    }
    return true;
}

int TerminalSession::ExitCode() const {
    return impl_->exitCode;
}

// Always returns the full current width, with blank cells as spaces and trailing blanks kept.
std::string TerminalSession::RowText(int row) const {
    std::string out;
    for (int col = 1; col <= impl_->cols; ++col) {
        if (!WideRightHalf(row, col)) AppendUtf8(out, static_cast<char32_t>(CellChar(row, col)));
    }
    return out;
}

// With the default size: 25 rows of 80 cells and 24 newlines, with no newline at the end.
std::string TerminalSession::ScreenText() const {
    std::string out;
    for (int row = 1; row <= impl_->rows; ++row) {
        if (row > 1) out += '\n';
        out += RowText(row);
    }
    return out;
}

// Rows and columns count from 1. Only the first code point of a cell is read, so combining marks
// are dropped; an empty cell (0) and a wide character's right half (0xFFFFFFFF) read as a space.
char32_t TerminalSession::CellChar(int row, int col) const {
    if (row < 1 || row > impl_->rows || col < 1 || col > impl_->cols) return U' ';
    VTermScreenCell cell{};
    VTermPos pos{row - 1, col - 1};
    if (!vterm_screen_get_cell(impl_->screen, pos, &cell)) return U' ';
    uint32_t ch = cell.chars[0];
    if (ch == 0 || ch == 0xFFFFFFFFu) return U' ';
    return static_cast<char32_t>(ch);
}

// Lets RowText skip the second column of a wide character instead of printing an extra space for
// it.
bool TerminalSession::WideRightHalf(int row, int col) const {
    if (row < 1 || row > impl_->rows || col < 1 || col > impl_->cols) return false;
    VTermScreenCell cell{};
    VTermPos pos{row - 1, col - 1};
    return vterm_screen_get_cell(impl_->screen, pos, &cell) && cell.chars[0] == 0xFFFFFFFFu;
}

namespace {

// The terminal's colour numbers 0-7 are black, red, green, yellow, blue, magenta, cyan, white;
// a PC counts black, blue, green, cyan, red, magenta, brown, light grey.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The palette index of a colour (0-15), -1 for the terminal's default colour.
int PaletteIndex(VTermScreen* screen, VTermState* state, VTermColor color, bool foreground) {
    // The default colour gives -1 whether or not it is indexed, so callers can put the PC defaults
    // in its place.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
        return -1;
    }
    // An indexed colour returns its index directly, even above 15; ToPc keeps only its low three
    // bits after subtracting 8.
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen, &color);
    // A direct RGB colour is matched exactly against the first 16 palette entries; any other
    // colour gives -1, as if it were the default.
    for (int i = 0; i < 16; ++i) {
        VTermColor p;
        vterm_state_get_palette_color(state, i, &p);
        vterm_screen_convert_color_to_rgb(screen, &p);
        if (p.rgb.red == color.rgb.red && p.rgb.green == color.rgb.green &&
            p.rgb.blue == color.rgb.blue) {
            return i;
        }
    }
    return -1;
}

// For example, ANSI 1 (red) gives PC 4, and bright ANSI 12 gives 8 + kAnsiToPc[4] = 9.
int ToPc(int index) {
    return index < 8 ? kAnsiToPc[index] : 8 + kAnsiToPc[(index - 8) & 7];
}

}  // namespace

// Builds a PC text attribute: foreground in bits 0-3, background in bits 4-6, blink in bit 7. A
// cell outside the screen, or one that cannot be read, gives 7.
int TerminalSession::CellAttr(int row, int col) const {
    VTermScreenCell cell{};
    VTermPos pos{row - 1, col - 1};
    if (row < 1 || row > impl_->rows || col < 1 || col > impl_->cols ||
        !vterm_screen_get_cell(impl_->screen, pos, &cell)) {
        return 7;
    }
    VTermState* state = vterm_obtain_state(impl_->vt);
    int fgIndex = PaletteIndex(impl_->screen, state, cell.fg, true);
    int bgIndex = PaletteIndex(impl_->screen, state, cell.bg, false);
    int fg = fgIndex < 0 ? 7 : ToPc(fgIndex);
    int bg = bgIndex < 0 ? 0 : ToPc(bgIndex);
    // Swapped after mapping, so a reversed default cell gives fg 0 and bg 7, which is attribute
    // 0x70 = 112.
    if (cell.attrs.reverse) std::swap(fg, bg);
    if (cell.attrs.bold && fg < 8) fg += 8;  // terminals without bright colours draw them bold
    // A background above 7 loses its bright bit here; for example, bold red on the default
    // background gives fg 4 + 8 = 12, bg 0, attribute 12.
    int attr = ((bg & 7) << 4) | (fg & 15);
    if (cell.attrs.blink) attr |= 128;
    return attr;
}

// Counts from 1, like CellChar.
int TerminalSession::CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.row + 1;
}

int TerminalSession::CursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.col + 1;
}

bool TerminalSession::CursorVisible() const {
    return impl_->cursorVisible;
}
bool TerminalSession::AltScreenActive() const {
    return impl_->altScreen;
}
const std::string& TerminalSession::RawOutput() const {
    return impl_->raw;
}

// Does nothing once the child has been reaped, so the signal cannot reach a process that has since
// taken over the pid.
void TerminalSession::Signal(int sig) {
    if (impl_->pid > 0 && !impl_->reaped) kill(impl_->pid, sig);
}

// Pump(0) only reads what has already arrived; it does not wait.
void TerminalSession::Resize(int rows, int cols) {
    // Take what the program wrote for the old size first, so that the screen resizes as it would
    // have in a real terminal.
    impl_->Pump(0);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (impl_->master >= 0) ioctl(impl_->master, TIOCSWINSZ, &size);  // the program gets SIGWINCH
    // The emulator follows the new size, so ScreenText and RowText use the new rows and cols from
    // here on.
    vterm_set_size(impl_->vt, rows, cols);
    impl_->rows = rows;
    impl_->cols = cols;
}

// Changes only the size the program is told: the emulator and rows/cols keep their old values, so
// output laid out for the claimed size is drawn on the screen as it was.
void TerminalSession::ClaimSize(int rows, int cols) {
    impl_->Pump(0);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (impl_->master >= 0) ioctl(impl_->master, TIOCSWINSZ, &size);
}

int TerminalSession::Rows() const {
    return impl_->rows;
}

// True only when canonical input, echo, terminal signals and CR-to-NL mapping are all on; a closed
// master or a failed tcgetattr gives false.
bool TerminalSession::LineModesOn() const {
    termios modes{};
    if (impl_->master < 0 || tcgetattr(impl_->master, &modes) != 0) return false;
    constexpr tcflag_t kLineModes = ICANON | ECHO | ISIG;
    return (modes.c_lflag & kLineModes) == kLineModes && (modes.c_iflag & ICRNL) != 0;
}

// Each row is framed as "NN|...|", so trailing blanks and empty rows show in a failure message.
std::string DescribeScreen(const TerminalSession& session) {
    std::ostringstream out;
    out << "screen (cursor " << session.CursorRow() << "," << session.CursorCol()
        << (session.CursorVisible() ? " visible" : " hidden")
        << (session.AltScreenActive() ? ", alternate screen" : ", normal screen") << "):\n";
    for (int row = 1; row <= session.Rows(); ++row) {
        char label[16];
        snprintf(label, sizeof label, "%2d|", row);
        out << label << session.RowText(row) << "|\n";
    }
    return out.str();
}

// Each value becomes one byte and keeps only its low 8 bits, so 300 becomes 44.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Fifteen bytes in a fixed order: three single bytes, two 16-bit words with the low byte first,
// four single bytes, then two more words. For example, pageLength 66 is written as 66, 0; a value
// in a single-byte field loses everything above its low 8 bits.
std::string ConfigRecordBytes(const TestConfig& c) {
    auto word = [](int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); };
    return Bytes({c.sensor, c.duplicates, c.saveScreen}) + word(c.pageLength) + word(c.printerCps) +
           Bytes({c.pageNumbers, c.pageHeaders, c.dateTime, c.watchEdge}) + word(c.leftMargin) +
           word(c.pageWidth);
}

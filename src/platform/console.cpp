// Console-stage output and key reads: bytes to standard output, one raw key from standard input.
#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/platform_private.h"

namespace {

constexpr std::size_t kFlushAt = 8192;
std::string gOut;

// The modes in force before a key read changed them, for a signal that arrives meanwhile.
struct termios gSavedModes;
volatile sig_atomic_t gModesChanged = 0;
bool gInputEnded = false;

// SIGINT and SIGQUIT sent from outside while the key read holds the terminal raw: the modes
// come back first, then the signal does what it was set to do.
struct sigaction gOldBreakActions[2];
constexpr int kBreakSignals[2] = {SIGINT, SIGQUIT};

void RestoreModesThenSignal(int sig) {
    ConsoleRestoreModes();
    for (int i = 0; i < 2; ++i) {
        if (kBreakSignals[i] == sig) sigaction(sig, &gOldBreakActions[i], nullptr);
    }
    raise(sig);  // delivered once this handler returns, with the old action in place
}

void CatchBreakSignals() {
    for (int i = 0; i < 2; ++i) {
        sigaction(kBreakSignals[i], nullptr, &gOldBreakActions[i]);
        if (gOldBreakActions[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored
        struct sigaction action {};
        action.sa_handler = RestoreModesThenSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kBreakSignals[i], &action, nullptr);
    }
}

void ReleaseBreakSignals() {
    for (int i = 0; i < 2; ++i) sigaction(kBreakSignals[i], &gOldBreakActions[i], nullptr);
}

// End of input, or an input that cannot be read: no further key will come.
uint8_t EndOfInput() {
    constexpr uint8_t kEndOfInput = 13;  // the wait ends as if Enter had been pressed
    gInputEnded = true;
    return kEndOfInput;
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t done = write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            return;  // a closed pipe or a full disk: console text has nowhere else to go
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
}

bool ReadByte(int fd, unsigned char& byte) {
    for (;;) {
        ssize_t got = read(fd, &byte, 1);
        if (got == 1) return true;
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

// The rest of a key that the terminal sends as an escape sequence belongs to the same key press.
void DiscardRestOfSequence(int fd) {
    pollfd p{fd, POLLIN, 0};
    unsigned char byte;
    while (poll(&p, 1, 30) == 1 && (p.revents & POLLIN) != 0 && ReadByte(fd, byte)) {
    }
}

}  // namespace

void StdoutWrite(std::string_view text) {
    gOut.append(text);
    if (gOut.size() >= kFlushAt) StdoutFlush();
}

void StdoutWriteLine(std::string_view text) {
    gOut.append(text);
    gOut.push_back('\n');
    if (gOut.size() >= kFlushAt) StdoutFlush();
}

void StdoutFlush() {
    WriteAll(STDOUT_FILENO, gOut);
    gOut.clear();
}

void StderrWarning(std::string_view subject, std::string_view reason) {
    StdoutFlush();
    std::string line = "qspool: ";
    line.append(subject);
    line += ": ";
    line.append(reason);
    line += '\n';
    WriteAll(STDERR_FILENO, line);
}

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

void StderrWriteLine(std::string_view text) {
    StdoutFlush();
    std::string line(text);
    line.push_back('\n');
    WriteAll(STDERR_FILENO, line);
}

uint8_t ConsoleReadKey() {
    StdoutFlush();
    unsigned char key = 0;
    if (!isatty(STDIN_FILENO)) return ReadByte(STDIN_FILENO, key) ? key : EndOfInput();

    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) {
        return ReadByte(STDIN_FILENO, key) ? key : EndOfInput();
    }
    gSavedModes = modes;
    CatchBreakSignals();
    gModesChanged = 1;
    struct termios raw = modes;
    // Ctrl-C and Ctrl-\ arrive as keys, so that their signal only comes once the terminal's own
    // modes are back: the default action ends the program on the spot.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter reads as 13
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    bool got = ReadByte(STDIN_FILENO, key);
    if (got && key == 27) DiscardRestOfSequence(STDIN_FILENO);
    ConsoleRestoreModes();
    ReleaseBreakSignals();
    if (got && (modes.c_lflag & ISIG) != 0 && key != _POSIX_VDISABLE) {
        if (key == modes.c_cc[VINTR]) raise(SIGINT);
        if (key == modes.c_cc[VQUIT]) raise(SIGQUIT);
    }
    return got ? key : EndOfInput();
}

bool ConsoleInputEnded() {
    return gInputEnded;
}

void ConsoleRestoreModes() {
    if (gModesChanged == 0) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
    gModesChanged = 0;
}

void WriteStderr(const char* text, std::size_t n) {
    while (n > 0) {
        ssize_t done = write(STDERR_FILENO, text, n);
        if (done <= 0) return;
        text += done;
        n -= static_cast<std::size_t>(done);
    }
}

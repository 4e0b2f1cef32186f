// The program's session: signals, the heap-exhaustion handler and every way out of the program.
#include "platform/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/deferred_end.h"
#include "platform/kit/kit.h"
#include "platform/platform_private.h"
#include "platform/standard_input.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace {

// Every signal that ends a process by default and can be caught, apart from the break keys
// (handled on their own) and those that report a fault in the program itself.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGXCPU, SIGUSR1,
                                  SIGUSR2, SIGVTALRM, SIGPROF, SIGALRM};

volatile sig_atomic_t gSaveScreenOnExit = 1;
void (*gClosingReport)() = nullptr;
bool gEnding = false;  // set once a way out has begun, so a failure on the way cannot loop
int gRuntimeError = 0;

struct sigaction gOldInt;
struct sigaction gOldQuit;
bool gBreakDisabled = false;
// Ctrl-C while the way out waits for the printer's jobs: the wait ends, the report does not.
volatile sig_atomic_t gWaitBroken = 0;

void BreakWait(int) {
    gWaitBroken = 1;
}

// Registered before any signal handler can run them, and never changed from a handler; a fixed
// array, so that a handler never sees a vector half grown.
constexpr int kMaxExitHooks = 4;
ExitHooks gExitHooks[kMaxExitHooks];
volatile sig_atomic_t gExitHookCount = 0;

bool AnyBusyFromSignal() {
    for (int i = 0; i < gExitHookCount; ++i) {
        if (gExitHooks[i].busyFromSignal != nullptr && gExitHooks[i].busyFromSignal()) return true;
    }
    return false;
}

bool AnyEndsInOrder() {
    for (int i = 0; i < gExitHookCount; ++i) {
        if (gExitHooks[i].endsInOrder != nullptr && gExitHooks[i].endsInOrder()) return true;
    }
    return false;
}

void FlushFromSignal() {
    for (int i = 0; i < gExitHookCount; ++i) {
        if (gExitHooks[i].flushFromSignal != nullptr) gExitHooks[i].flushFromSignal();
    }
}

void FinishHooks() {
    for (int i = 0; i < gExitHookCount; ++i) {
        if (gExitHooks[i].finish != nullptr) gExitHooks[i].finish();
    }
}

void FlushHooksQuietly() {
    for (int i = 0; i < gExitHookCount; ++i) {
        if (gExitHooks[i].flushQuietly != nullptr) gExitHooks[i].flushQuietly();
    }
}

// Every hook is asked, so that each can report what it lost.
bool ConfirmHooks() {
    bool confirmed = true;
    for (int i = 0; i < gExitHookCount; ++i) {
        if (gExitHooks[i].confirm != nullptr && !gExitHooks[i].confirm()) confirmed = false;
    }
    return confirmed;
}

[[noreturn]] void EndWithoutScreen(const std::string& why);
void NoteSubstitutedTerminal(const std::string& why);

// Console lines written before the screen is taken must reach the terminal before it is.
class SessionDisplay : public DisplayAdapter {
  public:
    void Start() override {
        StdoutFlush();
        if (!checked_) {
            // A terminal that cannot show the screen would leave the user watching a blank or
            // garbled run; without a terminal at all the run goes on with the grid alone.
            checked_ = true;
            std::string why;
            TerminalCheck check = CheckTerminal(why);
            if (check == TerminalCheck::Unusable) EndWithoutScreen(why);
            if (check == TerminalCheck::Substituted) NoteSubstitutedTerminal(why);
        }
        // A termination signal during the take-over waits until the terminal counts as taken,
        // so that the handler's restore does not miss a half-taken terminal.
        sigset_t ending, old;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGHUP);
        sigprocmask(SIG_BLOCK, &ending, &old);
        TerminalDisplay()->Start();
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    void Changed() override { TerminalDisplay()->Changed(); }
    void Bell() override { TerminalDisplay()->Bell(); }
    void Present() override { TerminalDisplay()->Present(); }

  private:
    bool checked_ = false;
};
SessionDisplay gSessionDisplay;

// Restoring the terminal from a signal handler calls ncurses, which is not async-signal safe.
// The alternative, a flag checked by the main loop, would leave a program blocked in a key wait
// or a printer write unable to end; a user who sends SIGTERM wants the terminal back now. Every
// signal is held while the handler runs, so a second one cannot cut the restore short: the
// program ends once the terminal is back. An alarm bounds a restore that hangs (a stopped
// terminal, a printer that takes nothing more).
constexpr unsigned kRestoreLimitSeconds = 5;
volatile sig_atomic_t gEndingBySignal = 0;
// The signal whose ending waits for the main flow to finish the output in order.
volatile sig_atomic_t gOrderlyEndSignal = 0;

void EndOnSignal(int sig) {
    if (gEndingBySignal != 0) return;
    gEndingBySignal = 1;
    if (gOrderlyEndSignal == 0 && AnyEndsInOrder()) {
        // The alarm bounds the wait: if the main flow has not ended by then, the ending below
        // runs after all.
        gOrderlyEndSignal = sig;
        gDeferredEndSignal = sig;
        alarm(kRestoreLimitSeconds);
        gEndingBySignal = 0;
        return;
    }
    if (gOrderlyEndSignal != 0) {
        // Another signal while the ending in order is on its way changes nothing; only the
        // alarm that bounds it ends the program here.
        if (sig != SIGALRM) {
            gEndingBySignal = 0;
            return;
        }
        sig = gOrderlyEndSignal;
    }
    if (AnyBusyFromSignal()) {
        // The main loop is changing the printer's buffer: it ends the program once that is done.
        gDeferredEndSignal = sig;
        gEndingBySignal = 0;
        return;
    }
    signal(SIGALRM, SIG_DFL);
    alarm(kRestoreLimitSeconds);
    // First, so that a restore the alarm cuts short cannot leave a large copy behind.
    RemoveSpooledInput();
    SpeakerSilence();
    ConsoleRestoreModes();
    FlushFromSignal();
    TerminalEnd(gSaveScreenOnExit != 0);
    _exit(128 + sig);
}

void WriteStderrText(std::string_view text) {
    WriteStderr(text.data(), text.size());
}

void EndWithoutScreen(const std::string& why) {
    StdoutFlush();
    WriteStderrText(std::string(program_invocation_short_name) +
                    ": cannot show its 80-column screen: " + why +
                    ". Set TERM to the terminal's type (such as xterm-256color) and try again.\n");
    ExitProgram(1);
}

// qssetup checks its terminal before the take-over checks it again: one line is enough.
void NoteSubstitutedTerminal(const std::string& why) {
    static bool noted = false;
    if (noted) return;
    noted = true;
    StdoutFlush();
    WriteStderrText(std::string(program_invocation_short_name) + ": " + why + "\n");
}

void HeapExhausted() {
    RuntimeError(203, "Heap overflow error");
}

void KitFatal(std::string_view message) {
    SpeakerSilence();
    RestoreTerminal(gSaveScreenOnExit != 0);
    WriteStderr(message.data(), message.size());
    WriteStderr("\n", 1);
    ExitProgram(0);
}

// The printer file or a temporary file opened on a closed 0, 1 or 2 would receive standard
// output or error, or be read as standard input.
void OpenClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void InstallEndHandler(int sig) {
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigfillset(&action.sa_mask);
    sigdelset(&action.sa_mask, SIGALRM);
    // The restore's own time limit is an alarm too: ending on one must not hold back the next.
    action.sa_flags = sig == SIGALRM ? SA_NODEFER : 0;
    sigaction(sig, &action, nullptr);
}

}  // namespace

namespace {

// A terminating signal's ending from the main flow: the output finished first, then as from the
// handler. A second signal meanwhile is ignored; the alarm still bounds it.
[[noreturn]] void EndInOrder(int sig) {
    gEndingBySignal = 1;
    signal(SIGALRM, SIG_DFL);
    RemoveSpooledInput();
    SpeakerSilence();
    if (!gEnding) {
        gEnding = true;
        FinishHooks();
    }
    StdoutFlush();
    RestoreTerminal(gSaveScreenOnExit != 0);
    _exit(128 + sig);
}

}  // namespace

namespace {

void EndDeferred(int sig) {
    if (gOrderlyEndSignal != 0) EndInOrder(sig);
    // As in the handler itself: nothing may cut the restore short.
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGALRM);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    EndOnSignal(sig);
}

}  // namespace

void AddExitHooks(const ExitHooks& hooks) {
    if (gExitHookCount >= kMaxExitHooks) std::abort();  // a fixed few areas register
    gExitHooks[gExitHookCount] = hooks;
    gExitHookCount = gExitHookCount + 1;
}

void StartSession() {
    OpenClosedStandardDescriptors();
    signal(SIGPIPE, SIG_IGN);
    // A file grown past its limit is a failed write, reported as such, not a silent death.
    signal(SIGXFSZ, SIG_IGN);
    SetDeferredEnding(EndDeferred);
    for (int sig : kEndingSignals) InstallEndHandler(sig);
    std::set_new_handler(HeapExhausted);
    SetDisplayAdapter(&gSessionDisplay);
    SetKitFatalHandler(KitFatal);
}

void SuspendToShell() {
    bool taken = TerminalActive();
    StdoutFlush();
    RunWaitFlushes();  // the document goes on after the resume: flush it, do not end it
    SpeakerSilence();
    // The user's own screen while the program is stopped, whatever the end of the run restores.
    RestoreTerminal(true);
    // The whole job stops, as with Ctrl-Z in a shell; ncurses' own handler stays out of it.
    struct sigaction stop {};
    struct sigaction old {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &old);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &old, nullptr);
    // Resumed (or never stopped, in a job without job control): the screen is drawn afresh.
    if (taken) TerminalDisplay()->Start();
}

void RequireTerminal() {
    std::string why;
    switch (CheckTerminal(why)) {
        case TerminalCheck::Usable:
            return;
        case TerminalCheck::Substituted:
            NoteSubstitutedTerminal(why);
            return;
        case TerminalCheck::Unusable:
            EndWithoutScreen(why);
        case TerminalCheck::None:
            WriteStderrText(
                std::string(program_invocation_short_name) +
                ": needs a terminal to ask its questions; run it in a terminal window.\n");
            ExitProgram(1);
    }
}

void DisableBreak() {
    if (gBreakDisabled) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &gOldInt);
    sigaction(SIGQUIT, &ignore, &gOldQuit);
    gBreakDisabled = true;
}

void RestoreBreak() {
    if (!gBreakDisabled) return;
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGQUIT, &gOldQuit, nullptr);
    gBreakDisabled = false;
}

void RestoreTerminal(bool saveScreen) {
    ConsoleRestoreModes();
    TerminalEnd(saveScreen);
}

void SetClosingReport(void (*report)()) {
    gClosingReport = report;
}

// Once only: a failure inside the report must not report again.
void WriteClosingReport() {
    void (*report)() = gClosingReport;
    gClosingReport = nullptr;
    if (report == nullptr) return;
    report();
    StdoutFlush();
}

void BreakEndsWaits() {
    struct sigaction breakWait {};
    breakWait.sa_handler = BreakWait;
    sigemptyset(&breakWait.sa_mask);
    // The wait looks at the flag often; whatever else runs meanwhile (a document handed over)
    // is not cut short.
    breakWait.sa_flags = SA_RESTART;
    sigaction(SIGINT, &breakWait, nullptr);
}

bool WaitBroken() {
    return gWaitBroken != 0;
}

int EndingRuntimeError() {
    return gRuntimeError;
}

void SetSaveScreenOnExit(bool saveScreen) {
    gSaveScreenOnExit = saveScreen ? 1 : 0;
}

void ExitProgram(int code) {
    bool closing = !gEnding;
    if (closing) {
        gEnding = true;
        SpeakerSilence();
        // A printer failure here ends the program as a run-time error instead.
        FinishHooks();
    }
    StdoutFlush();
    RestoreTerminal(gSaveScreenOnExit != 0);
    if (closing) {
        struct sigaction breakWait {};
        struct sigaction oldInt {};
        breakWait.sa_handler = BreakWait;
        sigemptyset(&breakWait.sa_mask);
        sigaction(SIGINT, &breakWait, &oldInt);
        bool confirmed = ConfirmHooks();
        sigaction(SIGINT, &oldInt, nullptr);
        // A job the printer refused was not printed: the run did not succeed.
        if (!confirmed && code == 0) code = 160;
        if (gWaitBroken != 0 && code == 0) code = 128 + SIGINT;
    }
    WriteClosingReport();
    std::exit(code);
}

void RuntimeError(int code, std::string_view reason) {
    static bool inRuntimeError = false;
    char line[512];
    int n = std::snprintf(line, sizeof line, "Runtime error %d: %.*s\n", code,
                          static_cast<int>(reason.size()), reason.data());
    std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof line - 1);
    if (length > 0) line[length - 1] = '\n';  // a cut reason still ends its line
    if (inRuntimeError) {
        // A second failure while ending: report it and leave without further clean-up.
        WriteStderr(line, length);
        RemoveSpooledInput();
        _exit(code);
    }
    inRuntimeError = true;
    gEnding = true;
    gRuntimeError = code;
    SpeakerSilence();
    // What was printed before a failure elsewhere should not be lost; a printer failure has
    // nothing left to send.
    FlushHooksQuietly();
    StdoutFlush();
    RestoreTerminal(gSaveScreenOnExit != 0);
    WriteStderr(line, length);
    WriteClosingReport();
    std::exit(code);
}

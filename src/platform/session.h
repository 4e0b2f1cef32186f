// The program's session: terminal take-over and restore, signals, and every way out.
#pragma once

#include <string_view>

// At program start: /dev/null on a closed standard descriptor, SIGPIPE and SIGXFSZ ignored (a
// failed write instead), SIGTERM, SIGHUP and the other ending signals restore the terminal and
// end, an exhausted heap ends with run-time error 203, the renderer registered with the kit.
void StartSession();
// For a program that cannot work without the screen: with no terminal, or one that cannot show
// the screen, says so on standard error and ends with 1.
void RequireTerminal();
// Ctrl-Z: the terminal given back and the job stopped; on resume the screen is drawn again.
void SuspendToShell();
// Ctrl-C and Ctrl-Break harmless (SIGINT, SIGQUIT ignored) / old handlers back.
void DisableBreak();
void RestoreBreak();
// Leave the terminal's alternate screen and restore its modes. With saveScreen the user's own
// screen comes back; without, the normal screen is left cleared, cursor at the top left.
// Safe to call more than once and before the terminal was taken.
void RestoreTerminal(bool saveScreen);
// Flush printer and stdout, restore the terminal (as last requested, default: saved screen) and
// exit with the code.
[[noreturn]] void ExitProgram(int code);
// "Runtime error N: reason" on stderr after restoring the terminal, exit code N.
[[noreturn]] void RuntimeError(int code, std::string_view reason);
// From now on Ctrl-C (SIGINT) ends a wait instead of being ignored: WaitBroken turns true, and
// the wait that sees it ends the run, which then says so in its exit status.
void BreakEndsWaits();
// True once Ctrl-C has cut short ExitProgram's wait for the printer's jobs (the confirm hooks):
// the wait stops, the closing report is still written, and the exit code says so.
bool WaitBroken();
// The code of the run-time error the program is ending with; 0 when it is not ending by one.
int EndingRuntimeError();
// Which way RestoreTerminal goes when the program ends by a path that does not say.
void SetSaveScreenOnExit(bool saveScreen);
// Called once on the way out, after the terminal is restored (ExitProgram, RuntimeError):
// what the program has to say last on standard output. nullptr: nothing.
void SetClosingReport(void (*report)());

// What an area above the platform that holds output (the printer) must do on each way out. The
// session calls every registered hook and knows nothing more of what stands behind it; a null
// member is skipped.
struct ExitHooks {
    // ExitProgram, before the terminal is restored: the last output sent and closed. A failure
    // may end the program as a run-time error itself.
    void (*finish)() = nullptr;
    // ExitProgram, after the terminal is restored: false when what was sent was refused (the
    // exit code becomes 160 unless it already tells of a failure).
    bool (*confirm)() = nullptr;
    // RuntimeError: what was gathered sent without ending the program; a failure is ignored.
    void (*flushQuietly)() = nullptr;
    // A terminating signal: true while the main loop changes gathered output, so that the
    // ending waits for EndOnDeferredSignal. Async-signal safe.
    bool (*busyFromSignal)() = nullptr;
    // A terminating signal: the gathered output written out. Async-signal safe.
    void (*flushFromSignal)() = nullptr;
    // A terminating signal: true when the output is only sound once finished by `finish` (a PDF
    // written whole), which cannot run in a signal handler. The program then ends from the main
    // flow at its next wait or line (EndOnDeferredSignal), `finish` first, within a few
    // seconds. Async-signal safe.
    bool (*endsInOrder)() = nullptr;
};
// Registers hooks for every later way out; kept until the program ends.
void AddExitHooks(const ExitHooks& hooks);

// Everything that reaches the printer: line form, sensor, the error window and the siren.
#include "print/printer_output.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "common/glyphs.h"
#include "common/key_input.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/speaker.h"
#include "platform/terminal.h"
#include "platform/waits.h"
#include "printer/printer_port.h"
#include "settings/settings.h"

uint8_t SensorReadyStatus[kPrinterCount];
uint16_t SensorTries[kPrinterCount];

namespace {

// The pause between two status queries: long enough to let a busy printer settle, short
// enough that 20 tries stay well under a second.
constexpr int kSensorPauseMs = 5;
constexpr std::size_t kTextMax = 255;
// How often a printer held by another program is tried again.
constexpr int kLockRetryMs = 100;
// A printer-error window that closes by itself: keys looked for this often, the printer asked
// this often, and the alarm sounded again after this long.
constexpr int kErrorWindowKeyPollMs = 50;
constexpr long long kErrorWindowAskMs = 500;
constexpr long long kErrorWindowAlarmMs = 3000;

// One write of the line and its line end.
void SendLine(std::string_view line, PrintJob& job) {
    PrinterWriteLine(line);
    ++job.OutputLines;
    // The line end after a form feed only moves down the new sheet; it prints nothing there.
    job.PrinterAtSheetTop = !line.empty() && line.back() == '\f';
}

void Tone(int hz, int ms, bool tones) {
    if (tones) SoundOn(hz);
    Delay(ms);
    if (tones) SoundOff();
}

// The reason a printer port could not be opened, in the error window's free row.
void ShowOpenFailure() {
    constexpr std::size_t kWidth = 51;
    std::string failure = PrinterOpenFailure();
    WindowClearLine(4);
    if (failure.empty()) return;
    if (failure.size() > kWidth) failure = failure.substr(0, kWidth - 3) + "...";
    WindowWrite(4, 2, failure);
}

// The key that answers the printer-error window. A printer that reports its state (a CUPS
// queue) is asked meanwhile, and once it is ready the window takes that as ESC; no key when
// the alarm is due again with neither.
Key ErrorWindowKey() {
    // Without a terminal the keys come from standard input, whose end decides.
    if (!PrinterFollowsJobs() || !TerminalActive()) return ReadCommandKey();
    long long start = MonotonicMs();
    long long askedAt = start;
    while (MonotonicMs() - start < kErrorWindowAlarmMs) {
        if (KeyPressed() || KeyInputEnded()) return ReadCommandKey();
        Delay(kErrorWindowKeyPollMs);
        if (MonotonicMs() - askedAt >= kErrorWindowAskMs) {
            askedAt = MonotonicMs();
            if (PrinterReady(0)) return kKeyEsc;
            ShowOpenFailure();  // the reason may have changed
        }
    }
    return Key{};
}

// ESC in the printer-error window: the user has corrected the problem. True once the line is
// sent and the window closed; false while the printer is still not ready or held.
bool ResumeWhenCorrected(const std::string& line, PrintJob& job) {
    // A port that could not be opened may be openable now (a directory made, a device plugged
    // in).
    RetryPrinterOpen();
    ShowOpenFailure();
    if (!PrinterReady(0)) return false;
    // A port opened only now may be held by another program: ESC again later.
    if (!TryLockPrinter()) {
        WindowClearLine(4);
        WindowWrite(4, 2, "The printer is in use by another program.");
        return false;
    }
    SendLine(line, job);
    CloseWindow();
    return true;
}

// "m:ss"
std::string MinutesText(long long ms) {
    long long seconds = ms / 1000;
    return IntText(static_cast<int32_t>(seconds / 60)) + ":" +
           PadLeft(IntText(static_cast<int32_t>(seconds % 60)), 2, '0');
}

// A wait shorter than this is a printer at work, not one to tell about.
constexpr long long kShowWaitAfterMs = 300;
constexpr int kWaitRow = 22;
constexpr int kWaitLeft = 2;
constexpr int kWaitWidth = 76;

struct PrinterWaitWatch {
    void (*pollCommands)(PrintJob& job) = nullptr;
    PrintJob* job = nullptr;
    Settings* settings = nullptr;
    bool dispatching = false;
    // The row under the wait's bar, put back when the wait ends.
    bool shown = false;
    Cell saved[kWaitWidth];
    std::string lastText;
    bool noted = false;  // without a terminal: the end's wait told once on standard error
};
PrinterWaitWatch gWatch;

void ShowWait(const std::string& text, bool ending) {
    if (!TerminalActive()) return;
    // Only over the main screen's viewing window, never over a window a command opened, except
    // at the end, when nothing is drawn any more after it.
    if ((OpenWindowCount() > 2 && !ending) || text == gWatch.lastText) return;
    if (!gWatch.shown) {
        SaveScreenArea(kWaitRow, kWaitLeft, 1, kWaitWidth, gWatch.saved);
        gWatch.shown = true;
    }
    gWatch.lastText = text;
    ScreenWriteCentered(kWaitRow, kWaitLeft, kWaitLeft + kWaitWidth - 1, 31,
                        Centre(text, kWaitWidth - 4, ' '));
    FlushScreen();
}

void HideWait() {
    if (gWatch.shown && OpenWindowCount() <= 2) {
        RestoreScreenArea(kWaitRow, kWaitLeft, 1, kWaitWidth, gWatch.saved);
    }
    gWatch.shown = false;
    gWatch.lastText.clear();
}

// At the end of the run: Q, Esc or Ctrl-C stop the wait; other keys are passed over.
bool StopKeyTyped() {
    while (KeyPressed()) {
        Key key = ReadCommandKey();
        if (key == CharacterKey('Q') || key == kKeyEsc || key == kKeyCtrlC) return true;
    }
    return false;
}

PrinterWaitAnswer OnPrinterWait(const PrinterWait& wait) {
    if (wait.done) {
        HideWait();
        return PrinterWaitAnswer::Wait;
    }
    long long waited = MonotonicMs() - wait.sinceMs;
    if (wait.ending) {
        long long left = wait.limitMs - waited;
        std::string text = std::string("* * ") + wait.what + ": " +
                           MinutesText(left > 0 ? left + 999 : 0) + " left; Q stops it * *";
        if (waited >= kShowWaitAfterMs) ShowWait(text, true);
        if (!TerminalActive() && !gWatch.noted && waited >= kShowWaitAfterMs) {
            gWatch.noted = true;
            std::string line = std::string("qspool: ") + wait.what + " (at most " +
                               std::to_string(wait.limitMs / 1000) + " seconds)";
            line[8] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[8])));
            StderrWriteLine(line);
        }
        return StopKeyTyped() ? PrinterWaitAnswer::Stop : PrinterWaitAnswer::Wait;
    }
    if (waited >= kShowWaitAfterMs) {
        ShowWait(std::string("* * ") + wait.what + ": " + MinutesText(waited) + " * *", false);
    }
    // One command at a time: a command that writes to the printer waits here without taking
    // further commands.
    if (gWatch.pollCommands != nullptr && !gWatch.dispatching && KeyPressed()) {
        gWatch.dispatching = true;
        gWatch.pollCommands(*gWatch.job);
        gWatch.dispatching = false;
        // The command's window may have covered the bar: it is written again.
        gWatch.lastText.clear();
    }
    // What was sent stays gathered for the printer; the run goes on without waiting for it.
    if (gWatch.settings != nullptr && gWatch.job != nullptr &&
        (!gWatch.settings->OutputToPrinter || gWatch.job->AbortRequested != 0)) {
        return PrinterWaitAnswer::Later;
    }
    return PrinterWaitAnswer::Wait;
}

}  // namespace

void WatchPrinterWaits(void (*pollCommands)(PrintJob& job), PrintJob& job, Settings& settings) {
    gWatch.pollCommands = pollCommands;
    gWatch.job = &job;
    gWatch.settings = &settings;
    SetPrinterWaitHandler(OnPrinterWait);
}

void InitPrinterSensor() {
    for (int i = 0; i < kPrinterCount; ++i) {
        SensorReadyStatus[i] = kPrinterReadyStatus;
        SensorTries[i] = 20;
    }
}

bool PrinterReady(uint16_t printer) {
    if (printer >= kPrinterCount || SensorTries[printer] == 0) return false;
    for (int tries = 0; tries < SensorTries[printer]; ++tries) {
        if (PrinterStatusByte() == SensorReadyStatus[printer]) return true;
        Delay(kSensorPauseMs);
    }
    return false;
}

std::string& FormatPrinterLine(std::string& line, const Settings& settings, TextEncoding encoding) {
    // Widths count the line's characters (columns for wide ones), never its bytes: a character
    // is never split.
    if (settings.LeftMargin > 0) {
        std::size_t margin = std::min<std::size_t>(settings.LeftMargin, kTextMax);
        line.insert(0, margin, ' ');
        if (line.size() > kTextMax) line.resize(CutAtChars(line, kTextMax, encoding));
    }
    if (settings.WatchEdge && settings.PageWidth >= 0 &&
        line.size() > static_cast<std::size_t>(settings.PageWidth)) {
        line.resize(CutAtColumns(line, settings.PageWidth, encoding));
    }
    return line;
}

void PrintLine(std::string& line, PrintJob& job, Settings& settings) {
    FormatPrinterLine(line, settings, job.DocumentEncoding);
    // The printer is not ours only when a document was aborted while another program held it.
    if (!settings.OutputToPrinter || !TryLockPrinter()) return;
    if (settings.SensorOn && !PrinterReady(0)) {
        PrinterErrorWindow(line, job, settings);
        return;
    }
    SendLine(line, job);
}

void AwaitPrinter(PrintJob& job, Settings& settings, void (*pollCommands)(PrintJob& job)) {
    if (!settings.OutputToPrinter || TryLockPrinter()) return;
    long long start = MonotonicMs();
    auto show = [&](std::string_view what) {
        long long seconds = (MonotonicMs() - start) / 1000;
        std::string waited = IntText(static_cast<int32_t>(seconds / 60)) + ":" +
                             PadLeft(IntText(static_cast<int32_t>(seconds % 60)), 2, '0');
        ScreenWriteCentered(22, 2, 76, 31, Centre(std::string(what) + waited + " * *", 70, ' '));
    };
    bool free = false;
    while (settings.OutputToPrinter && job.AbortRequested == 0) {
        show("* * Waiting for the printer, in use by another program: ");
        if (pollCommands != nullptr) pollCommands(job);
        if (TryLockPrinter()) {
            free = true;
            break;
        }
        Delay(kLockRetryMs);
    }
    if (!free) return;  // the keys have already said what changed
    show("* * The printer is free, after waiting ");
    WindowScrollUp();
}

void OpenPrinterErrorWindow() {
    SetWindowStyle(kStyleHideCursor);
    OpenWindow(10, 15, 10, 55, 11, 10, 2, 6);
    SetWindowTitle(kEdgeTop, kJustifyLeft, 47,
                   std::string(glyph::kRightTee) + " Printer ERROR " + glyph::kLeftTee);
    WindowWrite(2, 2, "A printer error has occurred. Choose one of the");
    WindowWrite(3, 2, "following options to correct the situation:");
    WindowWrite(5, 2, " ESC - Correct the problem, then press this");
    WindowWrite(6, 2, "       key to resume printing.");
    WindowWrite(7, 2, " \"O\" - Output only to screen. Resume program.");
    WindowWrite(8, 2, " \"S\" - Turns print sensor off. Resumes printing.");
}

void PrinterErrorWindow(const std::string& line, PrintJob& job, Settings& settings) {
    OpenPrinterErrorWindow();
    ShowOpenFailure();
    for (bool chosen = false; !chosen;) {
        Siren(350, 340, 15, 20, 3, 75);
        Key key = ErrorWindowKey();
        // With no one left to choose, the printer counts as failed.
        if (KeyInputEnded()) FailPrinterWrite();
        if (key == kKeyEsc) {
            chosen = ResumeWhenCorrected(line, job);
        } else if (key == CharacterKey('O')) {
            settings.OutputToPrinter = 0;
            WriteStatusField(kOutputField, "Screen ");
            ScreenWriteCentered(22, 2, 76, 31,
                                Centre("* * No longer outputing to the printer. * *", 71, ' '));
            CloseWindow();
            chosen = true;
        } else if (key == CharacterKey('S')) {
            settings.SensorOn = 0;
            WriteStatusField(kSensorField, "Off ");
            CloseWindow();
            SendLine(line, job);
            chosen = true;
        }
    }
    WindowScrollUp();
}

void Siren(int start, int end, int step, int toneMs, int repeats, int pauseMs) {
    // A step below 1 would never reach the end tone.
    if (repeats < 1 || step < 1) return;
    bool tones = SpeakerHasTones();
    if (!tones) TerminalBell();
    for (int r = 0; r < repeats; ++r) {
        int f = start;
        Tone(f, toneMs, tones);
        for (;;) {
            int d;
            if (start > end) {
                f -= step;
                d = f - end;
            } else {
                f += step;
                d = end - f;
            }
            Tone(f, toneMs, tones);
            if (d < 0) break;
        }
        Delay(pauseMs);
    }
}

void PrinterFormFeed(PrintJob& job) {
    if (job.PrinterAtSheetTop || !TryLockPrinter()) return;  // the lock: as in PrintLine
    PrinterWritePageBreak();
    job.PrinterAtSheetTop = 1;
}

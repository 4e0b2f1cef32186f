// Command keys: the dispatcher that runs once per printed line, and its own small commands.
#include "spooler/command_keys.h"

#include <string>

#include "common/key_input.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "platform/waits.h"
#include "print/print_loop.h"
#include "print/printer_job_view.h"
#include "print/printer_output.h"
#include "printer/printer_port.h"
#include "queue/queue_view.h"
#include "screen/help.h"
#include "screen/info_windows.h"
#include "screen/main_screen.h"
#include "settings/settings.h"
#include "spooler/run_end.h"

namespace {

constexpr char kPrinterEsc[] = "\x1B";
constexpr char kPrinterCancel[] = "\x18";
constexpr char kPrinterFormFeed[] = "\x0C";

void OpenConfirmWindow(std::string_view question) {
    SetWindowStyle(kStylePlain);
    OpenWindowAt(kQuestionBox, 79, 15, 2, 6);
    WindowWrite(1, 2, question);
    WindowCursorRestore();
}

void SwitchSensor() {
    if (gSettings.SensorOn) {
        gSettings.SensorOn = 0;
        WriteStatusField(kSensorField, "Off");
    } else {
        gSettings.SensorOn = 1;
        WriteStatusField(kSensorField, "On ");
    }
}

// Only something already sent to the printer needs cancelling there; a printer that another
// program holds has had nothing from this document.
bool PrinterHasOutput(const PrintJob& job) {
    return job.OutputLines > 0 && gSettings.OutputToPrinter && TryLockPrinter();
}

// A key that is no command.
void Chirp() {
    Siren(2600, 2590, 5, 3, 1, 75);
}

// The commands of keys that type no character: F1, the arrows, Ctrl-C and Ctrl-Z.
void RunKeyCommand(Key key, PrintJob& job) {
    if (key == kKeyF1) {
        DrawCommandBar();
    } else if (key == kKeyUp) {
        IncreaseCopies();
    } else if (key == kKeyDown) {
        DecreaseCopies();
    } else if (key == kKeyCtrlC) {  // where a Linux user looks for the way out
        ConfirmQuit(job);
    } else if (key == kKeyCtrlZ) {
        SuspendToShell();
    } else {
        Chirp();
    }
}

// A copy being handed over, a job the printer has not finished, or one sent ahead of it.
bool PrinterJobsSent(const PrintJob& job) {
    PrinterJobProgress progress;
    bool handing = job.DocumentPhase == 'B' && job.OutputLines > 0;
    bool printing = PrinterJobProgressNow(FollowedJobId(), progress) && !progress.ended;
    return handing || printing || DocumentSentAhead();
}

// N: the next document is the one sent ahead, when there is one; its job is canceled.
void ConfirmNukeNext() {
    if (!DocumentSentAhead()) {
        ConfirmNuke();
        return;
    }
    if (!AskNukeNext(true)) return;
    if (NukeSentAhead()) {
        ShowQueueAfterNuke();
    } else {
        Chirp();  // the printer would not cancel it: it stays the next document
    }
}

}  // namespace

void PollScanKey(PrintJob& job) {
    if (!KeyPressed()) return;
    Key next = CommandKey(PeekKey());
    if (next == CharacterKey('Q')) {
        ReadKeyCode();
        ConfirmQuit(job);
    } else if (next == CharacterKey('A')) {
        ReadKeyCode();
        ConfirmAbort(job);
    }
}

void PollCommandKey(PrintJob& job) {
    if (!KeyPressed()) return;
    Key key = ReadCommandKey();
    if (key.Kind != KeyKind::Character) {
        RunKeyCommand(key, job);
        return;
    }
    switch (key.Code) {
        case 'A':
            ConfirmAbort(job);
            break;
        case 'D':
            ShowUserSettings(job);
            break;
        case 'U':
            gSettings.HeaderOverride = ToggleHeaderOverride() ? 1 : 0;
            break;
        case 'M':
            ShowMemoryStatistics();
            break;
        case 'N':
            ConfirmNukeNext();
            break;
        case 'O':
            ToggleOutput();
            break;
        case 'S':
            SwitchSensor();
            break;
        case 'H':
            ShowHelpMenu();
            break;
        case 'P':
            PauseOutput();
            break;
        case 'Q':
            ConfirmQuit(job);
            break;
        case '+':
            if (gSettings.LineDelay > 0) gSettings.LineDelay -= 50;
            break;
        case '-':
            if (gSettings.LineDelay < 100) gSettings.LineDelay += 50;
            break;
        case 'V':
            if (gRun.QueueCount > 1) ShowQueueView();
            break;
        default:
            Chirp();
            break;
    }
}

void PauseOutput() {
    SetWindowStyle(kStyleHideCursor);
    OpenWindow(23, 10, 3, 60, 47, 15, 2, 6);
    WindowWrite(1, 2, "Output has been paused. Press any key to continue...");
    ReadKeyCode();
    CloseWindow();
    SetWindowStyle(kStylePlain);
}

void ConfirmAbort(PrintJob& job) {
    OpenConfirmWindow(" Are you sure you want to abort this document ? (Y/N) ");
    if (ReadYesNo() == 'Y') {
        job.AbortRequested = 1;
        if (FollowingPrinterJobs(gSettings)) {
            // The printer's own job is canceled (the one on paper, or the document being handed
            // over): no control bytes need reach it. A job sent ahead goes on.
            CancelPrinterJob(FollowedJobId());
        } else if (PrinterHasOutput(job)) {
            PrinterWriteControl(kPrinterEsc);
            PrinterWriteControl(kPrinterCancel);
        }
    }
    CloseWindow();
}

void ConfirmQuit(PrintJob& job) {
    OpenConfirmWindow("Are you SURE you want to quit ? (Y/N) ");
    if (ReadYesNo() == 'N') {
        SetWindowStyle(kStyleHideCursor);
        CloseWindow();
        return;
    }
    // From here every wait on the printer is bounded, and Q stops it.
    PrinterRunEnding();
    if (FollowingPrinterJobs(gSettings)) {
        // The printer's jobs are cancelled or left; no control bytes need reach it.
        if (PrinterJobsSent(job)) {
            CloseWindow();
            OpenConfirmWindow("Cancel the jobs sent to the printer ? (Y/N) ");
            if (ReadYesNo() == 'Y') {
                CancelPrinterJobs();
            } else {
                LeavePrinterJobs();
            }
        }
    } else if (PrinterHasOutput(job)) {
        PrinterWriteControl(kPrinterCancel);
        PrinterWrite(kPrinterFormFeed);
        std::string line = kPrinterFormFeed;
        PrintLine(line, job, gSettings);
    }
    // The question, the text viewing window and the status window.
    CloseWindow();
    CloseWindow();
    CloseWindow();
    FinishRun();
}

void QuitLeavingJobs() {
    PrinterRunEnding();
    LeavePrinterJobs();
    // The text viewing window and the status window.
    CloseWindow();
    CloseWindow();
    FinishRun();
}

void ToggleOutput() {
    std::string message;
    if (!gSettings.OutputToPrinter) {
        gSettings.OutputToPrinter = 1;
        WriteStatusField(kOutputField, "Printer");
        message = Centre("* * Output re-directed to the printer. * *", 70, ' ');
    } else {
        WriteStatusField(kOutputField, "Screen ");
        gSettings.OutputToPrinter = 0;
        message = Centre("* * No longer outputing to the printer. * *", 71, ' ');
    }
    ScreenWriteCentered(22, 2, 76, 31, message);
    // A blue-on-blue cell closes the bar.
    ScreenWriteNext(17, "\r");
    WindowScrollUp();
    Delay(gSettings.LineDelay);
}

bool ToggleHeaderOverride() {
    SetWindowStyle(kStyleHideCursor);
    OpenWindowAt(kFlagNoticeBox, 30, 15, 3, 6);
    SetWindowTitle(kEdgeTop, kJustifyCentre, 79, " Header Status ");
    if (!gSettings.HeaderOverride) {
        WindowWriteCentered(1, "Headers Disabled !");
        Delay(1500);
        CloseWindow();
        return true;
    }
    WindowWriteCentered(1, "Headers Enabled !");
    Delay(1000);
    CloseWindow();
    return false;
}

// The spooler's start-up and main loop.
#include "spooler/program_flow.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/encoding_check.h"
#include "common/key_input.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/kit/kit.h"
#include "platform/session.h"
#include "platform/standard_input.h"
#include "print/page_furniture.h"
#include "print/print_loop.h"
#include "print/printer_job_view.h"
#include "print/printer_output.h"
#include "printer/printer_port.h"
#include "queue/document_queue.h"
#include "queue/queue_panels.h"
#include "screen/main_screen.h"
#include "settings/config_file.h"
#include "settings/settings.h"
#include "spooler/command_keys.h"
#include "spooler/command_line.h"
#include "spooler/run_end.h"
#include "spooler/run_summary.h"

namespace {

constexpr int kInterruptedStatus = 130;  // as a shell reports a program ended by Ctrl-C

// Switches are upper case here. What a /WF: switch carries is a path, so a directory called dm
// in it (/WF:/home/dm/jobs) is no /DM.
bool HasBuiltInListingSwitch(const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        bool workFile = word.size() >= 3 && word[1] == 'W' && word[2] == 'F';
        return IsSwitchWord(word) && !workFile && word.find("/DM") != std::string::npos;
    });
}

void ReportLeftOut() {
    if (gRun.DocumentsLeftOut == 0) return;
    StderrWarning("queue full", std::to_string(gRun.DocumentsLeftOut) +
                                    (gRun.DocumentsLeftOut == 1 ? " document" : " documents") +
                                    " left out; the queue holds " +
                                    std::to_string(kMaxQueuedDocuments));
}

void SaveUserScreen() {
    gRun.SavedCursorRow = static_cast<int16_t>(CursorRow());
    gRun.SavedCursorCol = static_cast<int16_t>(CursorCol());
    SaveScreenArea(1, 1, std::min(ScreenRows(), kScreenRows), std::min(ScreenCols(), kScreenCols),
                   gRun.ScreenSaveBuffer.data());
}

void ReportEmptyQueue() {
    StderrWriteLine();
    StderrWriteLine("No documents found to print !");
    StderrWriteLine("Type `qspool /h' or `qspool /?' for help.");
    StderrWriteLine();
    ExitProgram(1);
}

// Ctrl-C stopped the copy of standard input: the user says whether what came so far is printed.
bool PrintPartialInput(int64_t size) {
    StdoutWrite("Standard input stopped after " + CommaText(size) +
                " bytes. Print what was read ? (Y/N) ");
    char answer = ReadYesNo();
    StdoutWriteLine(std::string(1, answer));
    return answer == 'Y';
}

// Standard input as a document named "(stdin)". Asked for by "-" it is queued even when empty;
// taken because no document was named, an empty input is no document.
void QueueStandardInput(bool named) {
    SpooledInput input = SpoolStandardInput();
    if (input.Path.empty()) {
        StderrWarning(kStandardInputName, input.Error);
        ExitProgram(1);
    }
    if (input.Interrupted && !PrintPartialInput(input.Size)) ExitProgram(kInterruptedStatus);
    if (named || input.Size > 0) QueueCommandLineDocument(input.Path);
}

// QSPOOL_ENCODING, checked before anything is queued: a misspelt name must not print every
// document in a guessed encoding.
void ApplyEncodingVariable() {
    std::string value = EnvironmentValue("QSPOOL_ENCODING");
    if (value.empty() || ParseEncodingChoice(value, gRun.DocumentEncodingChoice)) return;
    StderrWarning("QSPOOL_ENCODING",
                  "Unknown encoding \"" + value + "\" (auto, utf-8, cp437 or latin1)");
    ExitProgram(1);
}

// The printer is opened (its file created, its command started) only for the first document
// that prints: a run that prints nothing leaves nothing behind.
bool gPrinterToOpen = false;

// Scans the document and hands all its copies over, as one job on a printer that makes jobs;
// the keys are answered by `pollScan` and `pollCommands` meanwhile (none for a document sent
// ahead). True when it was aborted. `jobId` is its job to follow on paper, 0 when there is none
// or the printer's jobs are not followed.
bool HandOverDocument(PrintJob& job, CommandPoll pollScan, CommandPoll pollCommands, int& jobId) {
    ScanDocument(job, gSettings, pollScan);
    if (gPrinterToOpen && job.AbortRequested == 0) {
        gPrinterToOpen = false;
        OpenPrinterPort();
    }
    // With the sensor on, a printer that reports its jobs is followed on paper: the lines are
    // handed over first, then the screen shows what the printer does with them.
    bool follow = FollowingPrinterJobs(gSettings);
    if (follow) BeginJobPages(job.DocumentEncoding);
    // All copies of a document form one job on ports that send jobs.
    PrinterBeginDocument(job.DocumentName.c_str());
    bool aborted = false;
    do {
        PrintDocumentCopy(job, gSettings, pollCommands);
        EndJobPages();
        aborted = aborted || job.AbortRequested != 0;
        ClearDocumentStatus(job);
        DecreaseCopies();
    } while (gSettings.Copies != 0);
    PrinterEndDocument();
    jobId = follow ? KeepSentJobPages() : 0;
    return aborted;
}

// While `printing`'s job is on paper, the next queued document is handed over as a job of its
// own, so that the printer never waits between documents; never more than one ahead. The
// screen stays on the job on paper: the lines handed over are not shown, and the status window
// and the viewing window's top frame line are put back as they were. Keys wait meanwhile, so
// that each reaches the job it was meant for. True when a document was sent.
bool SendNextDocumentAhead(PrintJob& printing) {
    if (DocumentSentAhead() || gRun.QueueCount == 0 || !FollowingPrinterJobs(gSettings)) {
        return false;
    }
    constexpr int kRows = kStatusWindow.Rows + 1;
    static std::array<Cell, kRows * kScreenCols> screen;
    SaveScreenArea(kStatusWindow.Row, 1, kRows, kScreenCols, screen.data());
    SentDocument sent;
    // The page header and where the printer stands carry over, as from one turn to the next.
    sent.job = printing;
    TakeNextDocument(sent.job);
    sent.copies = gSettings.Copies;
    ShowSendingAhead(sent.job.DocumentName);
    sent.job.HandedOverAhead = 1;
    HandOverDocument(sent.job, nullptr, nullptr, sent.jobId);
    sent.job.HandedOverAhead = 0;
    RestoreScreenArea(kStatusWindow.Row, 1, kRows, kScreenCols, screen.data());
    // A wait on the printer from now on answers the keys for the document on paper again.
    WatchPrinterWaits(PollCommandKey, printing, gSettings);
    KeepSentAhead(std::move(sent));
    return true;
}

// The document sent ahead takes its turn: the status window shows it, its job is followed.
void TakeSentDocument(PrintJob& job, int& jobId) {
    SentDocument sent = TakeSentAhead();
    job = std::move(sent.job);
    jobId = sent.jobId;
    gSettings.Copies = sent.copies;
    ShowNextPanel();
    ShowRunStatus();
    ShowDocumentFields(job);
    ShowPageMode(job);
    ShowDocumentPath(job);
    // Its copies are all on their way.
    gSettings.Copies = 0;
}

}  // namespace

int RunSpooler(int argc, char** argv) {
    StartSession();
    InitPrinterSensor();
    SetDefaults();
    InitQueue();
    gPrinterToOpen = true;
    ApplyEncodingVariable();
    // The document being printed, from the first taken from the queue to the end of the run.
    PrintJob job;
    ResetPrintCounters(job);

    // Each argument is one word, as the shell passed it.
    std::vector<std::string> words = NormalizeCommandLine(
        argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{});
    if (!HasBuiltInListingSwitch(words)) FindConfigFile();
    bool documentNamed = false;
    {
        ListingCacheScope listings;
        for (const std::string& word : words) {
            if (IsSwitchWord(word)) {
                ApplySwitch(word);
            } else if (word == "-") {
                documentNamed = true;
                QueueStandardInput(true);
            } else {
                documentNamed = true;
                QueueCommandLineDocument(word);
            }
        }
    }
    // Documents named in a work file, queued or warned about, count as named.
    bool nothingNamed = !documentNamed && gRun.QueueCount == 0 && gRun.DocumentsSkipped == 0;
    if (nothingNamed && StandardInputIsDocumentSource()) QueueStandardInput(false);
    ReportLeftOut();

    DisableBreak();
    if (gSettings.SaveScreen != 0) SaveUserScreen();
    if (gRun.QueueCount == 0) ReportEmptyQueue();
    // Every way out from here on (signal, run-time error, kit error) leaves the screen as set.
    SetSaveScreenOnExit(gSettings.SaveScreen != 0);

    ReportRunSummaryAtExit(job);
    InitWindowing(7, 1);
    SetWindowStyle(kStylePlain);
    DrawMainScreen();
    while (gRun.QueueCount > 0 || DocumentSentAhead()) {
        if (!DocumentSentAhead()) {
            TakeNextDocument(job);
            ShowNextPanel();
            ShowRunStatus();
        }
        PrintQueuedDocument(job);
    }
    CloseWindow();
    CloseWindow();
    FinishRun();
}

void PrintQueuedDocument(PrintJob& job) {
    gRun.DocumentUnfinished = 1;
    int jobId = 0;
    bool aborted = false;
    if (DocumentSentAhead()) {
        TakeSentDocument(job, jobId);
    } else {
        aborted = HandOverDocument(job, PollScanKey, PollCommandKey, jobId);
    }
    bool printed = !aborted;
    if (jobId != 0 && !aborted && FollowingPrinterJobs(gSettings)) {
        int sheetsOut = 0;
        JobEnd end = FollowPrinterJob(jobId, job, gSettings, PollCommandKey, SendNextDocumentAhead,
                                      sheetsOut);
        if (end == JobEnd::Interrupted) QuitLeavingJobs();
        // What came out on paper stands for what was handed over.
        if (end != JobEnd::Left) job.PagesPrinted = sheetsOut;
        aborted = end == JobEnd::Canceled;
        // A job the printer refused is named at the end, and counts there.
        printed = end == JobEnd::Completed || end == JobEnd::Left;
        ClearDocumentStatus(job);
    }
    gRun.DocumentUnfinished = 0;
    gRun.PagesPrinted += job.PagesPrinted;
    job.PagesPrinted = 0;
    if (aborted) ++gRun.DocumentsAborted;
    if (printed) ++gRun.DocumentsPrinted;
    gSettings.Copies = 1;
    job.PageMode = kPageModeUnknown;
}

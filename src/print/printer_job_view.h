// The screen following a document's job on a printer that reports it: sheets out, pages left,
// per cent, time left, the lines of the page on the printer, and its alarms.
#pragma once

#include <string_view>

#include "settings/settings.h"

// True when the document about to print is to be followed on the paper: a printer that
// reports its jobs, the sensor on and output to the printer.
bool FollowingPrinterJobs(const Settings& settings);
// The lines each page of the document's first copy shows, kept while it is handed over so
// that the view can show the page on the printer. Kept up to a bound; past it the view shows
// the pages it has.
void BeginJobPages(TextEncoding encoding);
void RecordJobPageLine(int64_t page, std::string_view display);
void EndJobPages();
// Once the document is handed over: its job on the printer (0 when it made none), with the
// page lines recorded for it kept until that job is followed.
int KeepSentJobPages();

// The next document, handed over as a job of its own while the one before it is on paper, so
// that the printer never waits between documents. At most one is sent ahead.
struct SentDocument {
    PrintJob job;        // its record as the hand-over left it
    int jobId = 0;       // 0 when it made no job
    int16_t copies = 1;  // as it was queued
};
bool DocumentSentAhead();
void KeepSentAhead(SentDocument&& sent);
SentDocument TakeSentAhead();
// Key N with a document sent ahead: its job is canceled on the printer and the document
// dropped, counted as removed from the queue. False when the printer would not cancel it.
bool NukeSentAhead();

enum class JobEnd { Completed, Canceled, Refused, Left, Interrupted };
// The job the screen follows just now; 0 while it follows none (a document being handed over).
int FollowedJobId();
// Follows job `jobId`, of the document just handed over or sent ahead before, until the printer
// is done with it, the user cancels it (AbortRequested, set by a key of `pollCommands`), or
// output or the sensor is switched off (the job is then left to the printer). Keys are
// answered meanwhile, and `sendAhead` may hand the next document over (true when it did).
// Without a terminal, Ctrl-C ends the wait: Interrupted, the jobs still on the printer.
// `sheetsOut` is what came out on paper by the end.
JobEnd FollowPrinterJob(int jobId, PrintJob& job, Settings& settings,
                        void (*pollCommands)(PrintJob& job), bool (*sendAhead)(PrintJob& printing),
                        int& sheetsOut);
// While the next document is handed over ahead: the viewing window's title says so.
void ShowSendingAhead(std::string_view documentName);
// The screen's words for a job canceled with sheets out, in the viewing window.
void ShowJobCanceled(int sheetsOut, int totalSheets);

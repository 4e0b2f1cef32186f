// The closing summary: one line on standard output saying what the run printed where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

// How the run's end went, beyond RunState's figures.
struct RunEnding {
    int Refused = 0;               // jobs the printer did not take
    int64_t UnsentPageBreaks = 0;  // page breaks that a failed printer write lost
    int RuntimeError = 0;          // the run-time error that ended the run; 0: none
    bool CommandStopped = false;   // the printer command had not finished and was stopped
    std::string LeftJobIds;        // jobs left to print at the user's word ("12, 13")
    int SentAhead = 0;             // documents handed over ahead of their turn, never followed
};

// "qspool: 3 documents, 12 pages to LPT1.PRN" ("2 documents and 1 cut short, ..." when the run
// ended inside a document that had reached the printer), then what was left out ("; 1 aborted",
// "; 2 skipped", "; 1 not printed", "; 1 refused by the printer"), a run-time error and the jobs
// left queued on the printer, from the figures in RunState and the job of the document in
// progress; device is what stood for the printer.
std::string RunSummaryLine(std::string_view device, const PrintJob& job,
                           const RunEnding& ending = {});
// From the moment the screen is taken: every way out writes the line once the terminal is back.
void ReportRunSummaryAtExit(const PrintJob& job);

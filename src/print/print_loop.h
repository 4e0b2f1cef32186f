// The document print loop: scan once, then print copy by copy with the status fields current.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/settings.h"

// A document is read in blocks of this size: large enough that reading costs few system calls.
inline constexpr uint16_t kDocumentBufferSize = 61440;

// Page accounting of the line in job.CurrentLine before it is printed: form feeds, the page
// foot and the break to the next page. True when the line is to be skipped. mayHoldFormFeed
// false: the line is known to hold none and is not searched.
bool PageLineBookkeeping(PrintJob& job, Settings& settings, bool mayHoldFormFeed = true);
void ResetPrintCounters(PrintJob& job);
// Pages of the copy in progress that went to the printer and are not yet in PagesPrinted (a
// copy cut short by a quit or an error): the pages broken and the one begun.
int64_t CopyPagesSent(const PrintJob& job, const Settings& settings);
// Called once per printed line, before the line: how the spooler's command keys steer a copy
// from above the print engine.
using CommandPoll = void (*)(PrintJob& job);
// The document's directory on the viewing window's top frame line.
void ShowDocumentPath(const PrintJob& job);
// pollKeys runs once per block read, so that a long scan answers its keys; it may set
// AbortRequested, which ends the scan.
void ScanDocument(PrintJob& job, const Settings& settings, CommandPoll pollKeys = nullptr);
// A copy of a document aborted while it was scanned prints nothing. Settings are the ones the
// keys change while the copy prints (output, sensor, copies, scroll rate).
void PrintDocumentCopy(PrintJob& job, Settings& settings, CommandPoll pollCommands);
void ClearDocumentStatus(PrintJob& job);
void IncreaseCopies();
void DecreaseCopies();
void ShowScrollRate(const Settings& settings);
// Ends the run with the error's message, naming the file when one is given.
[[noreturn]] void ReportFatalError(int code, std::string_view path = {});
// "ERROR: ..." message of a fatal code ("Unknown error code" for others).
const char* FatalErrorMessage(int code);

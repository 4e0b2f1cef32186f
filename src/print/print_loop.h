// The document print loop: scan once, then print copy by copy with the status fields current.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/settings.h"

inline constexpr uint16_t kDocumentBufferSize = 5120;

// Page accounting of the line in run.CurrentLine before it is printed: form feeds, the page
// foot and the break to the next page. True when the line is to be skipped.
bool PageLineBookkeeping(RunState& run, Settings& settings);
void ResetPrintCounters();
void ScanDocument();
// Called once per printed line, before the line: how the spooler's command keys steer a copy
// from above the print engine.
using CommandPoll = void (*)();
void PrintDocumentCopy(CommandPoll pollCommands);
void ClearDocumentStatus();
void IncreaseCopies();
void DecreaseCopies();
void ShowScrollRate();
void AdvanceProgressBar(double percent);
// Ends the run with the error's message, naming the file when one is given.
[[noreturn]] void ReportFatalError(int code, std::string_view path = {});
// "ERROR: ..." message of a fatal code ("Unknown error code" for others).
const char* FatalErrorMessage(int code);

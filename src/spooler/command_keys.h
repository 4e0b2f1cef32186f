// Command keys: the dispatcher that runs once per printed line, and its own small commands.
#pragma once

#include "settings/settings.h"

void PollCommandKey(PrintJob& job);
// While a document is scanned: Q and A answered as in printing; any other key waits for the
// print loop.
void PollScanKey(PrintJob& job);
void PauseOutput();
void ConfirmAbort(PrintJob& job);
void ConfirmQuit(PrintJob& job);
// Ctrl-C while the run waits on the printer without a terminal: every job is left to the
// printer, and the run ends as a quit does.
[[noreturn]] void QuitLeavingJobs();
void ToggleOutput();
bool ToggleHeaderOverride();

// Command keys: the dispatcher that runs once per printed line, and its own small commands.
#pragma once

void PollCommandKey();
// While a document is scanned: Q and A answered as in printing; any other key waits for the
// print loop.
void PollScanKey();
void PauseOutput();
void ConfirmAbort();
void ConfirmQuit();
void ToggleOutput();
bool ToggleHeaderOverride();

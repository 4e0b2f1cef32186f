// Command keys: the dispatcher that runs once per printed line, and its own small commands.
#pragma once

void PollCommandKey();
void PauseOutput();
void ConfirmAbort();
void ConfirmQuit();
void ToggleOutput();
bool ToggleHeaderOverride();

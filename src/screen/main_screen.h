// The main screen: banner, status window, text viewing window, command bar and hint.
#pragma once

#include "settings/settings.h"

void DrawMainScreen();
void ShowRunStatus();
void DrawCommandBar();
void RestoreDosScreen();
// The progress bar's marks up to `percent`, each mark once.
void AdvanceProgressBar(PrintJob& job, double percent);

// The main screen: banner, status window, text viewing window, command bar and hint.
#pragma once

void DrawMainScreen();
void ShowRunStatus();
void DrawCommandBar();
void RestoreDosScreen();

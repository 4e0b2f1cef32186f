// The spooler's start-up, main loop and end stage.
#pragma once

#include "settings/settings.h"

int RunSpooler(int argc, char** argv);
// The main loop's share for the document taken from the queue: scan it, then print its copies
// as one printer job, the command keys polled on every line.
void PrintQueuedDocument(PrintJob& job);
// The end stage shared by the normal end and a confirmed quit, after the caller has closed the
// windows: cursor shown, screen cleared, break handling back, the user's screen restored when
// SaveScreen is on, exit code 0.
[[noreturn]] void FinishRun();

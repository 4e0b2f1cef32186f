// The spooler's start-up and main loop.
#pragma once

#include "settings/settings.h"

int RunSpooler(int argc, char** argv);
// The main loop's share for the document taken from the queue: scan it, then print its copies
// as one printer job, the command keys polled on every line.
void PrintQueuedDocument(PrintJob& job);

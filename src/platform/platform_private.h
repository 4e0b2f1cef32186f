// Hooks between the platform's own files for the ways out; not for the areas above.
#pragma once

#include <cstddef>

// Puts back the terminal modes that a console-stage key read changed. Async-signal safe.
void ConsoleRestoreModes();
// Silences a tone left sounding. Async-signal safe.
void SpeakerSilence();
// Ends a document in progress and flushes the printer without ending the program; false on
// failure.
bool PrinterFlushQuietly();
// After the terminal is restored: waits a bounded time for the printer's jobs to be taken,
// reports each refused one on standard error, and releases the port. False when any was
// refused.
bool ConfirmPrinterJobs();
// Writes all bytes to standard error, unbuffered. Async-signal safe.
void WriteStderr(const char* text, std::size_t n);
// True while the main loop changes the printer's gathered output; a terminating signal then
// leaves the ending to EndOnDeferredSignal. Async-signal safe.
bool PrinterBusyFromSignal();
// Writes the printer's gathered output from a signal handler, unless a write to the printer is
// under way (it is stuck, or its progress unknown). Async-signal safe.
void PrinterFlushFromSignal();
// Ends the program as a terminating signal asked, if one arrived while the printer was busy.
void EndOnDeferredSignal();

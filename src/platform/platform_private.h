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

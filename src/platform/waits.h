// Waits: the one place that makes the screen whole and sends the printer its lines before the
// program pauses or waits for a key.
#pragma once

// Standard output, the screen and the printer brought up to date.
void FlushBeforeWait();
// A real pause (the clock's), after FlushBeforeWait.
void Delay(int ms);
// An area above the platform that gathers output (the printer) registers how to send it; each
// wait, and stopping the job, calls it.
void AddWaitFlush(void (*flush)());
// The registered flushes alone, without the screen (the job is about to stop).
void RunWaitFlushes();

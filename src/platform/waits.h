// Waits: the one place that makes the screen whole and sends the printer its lines before the
// program pauses or waits for a key.
#pragma once

// Standard output, the screen and the printer brought up to date.
void FlushBeforeWait();
// A real pause (the clock's), after FlushBeforeWait.
void Delay(int ms);

// The renderer: shows the kit's grid in the terminal through ncursesw, and reads its keys.
#pragma once

// Flush what changed if the last flush is more than ~20 ms ago (cheap when nothing is due).
void FlushScreenIfDue();
// Flush now: before every key wait, pause and exit.
void FlushScreen();
// True once the terminal has been taken over (after InitWindowing).
bool TerminalActive();

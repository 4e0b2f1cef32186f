// The renderer: shows the kit's grid in the terminal through ncursesw, and reads its keys.
#pragma once

#include <string>

#include "platform/key.h"
#include "platform/kit/kit.h"

// The adapter the session registers with the kit; InitWindowing starts it (alternate screen,
// raw keys, colours).
DisplayAdapter* TerminalDisplay();
// Flush what changed if the last flush is ~20 ms older than the latest clock reading
// (LastMonotonicMs: the print loop's key check takes one a line); cheap when nothing is due.
void FlushScreenIfDue();
// Flush now: before every key wait, pause and exit.
void FlushScreen();
// True once the terminal has been taken over (after InitWindowing).
bool TerminalActive();
// Leaves the alternate screen and restores the terminal's modes, cursor visible. With
// saveScreen the user's screen comes back; without, the normal screen is cleared and the cursor
// homed. Does nothing when the terminal was never taken. Async-signal use: see session.cpp.
void TerminalEnd(bool saveScreen);
// Keys for the keyboard queue (window stage): true and one key with the character it types if
// one arrives within timeoutMs (-1 waits for ever). A typed character without a PC code comes
// as Kind None with its character.
bool TerminalReadKey(int timeoutMs, TypedKey& key);
// Whether there is a terminal to take over (standard input and output, else /dev/tty) and
// whether its type can show the screen (known to terminfo, with cursor addressing); `why` says
// what is wrong when it cannot. An xterm-like type without its own entry is Substituted:
// the screen is then drawn as on xterm-256color, and `why` says so. Touches nothing on the
// terminal.
enum class TerminalCheck { None, Usable, Substituted, Unusable };
TerminalCheck CheckTerminal(std::string& why);

// A terminating signal whose ending waits for a safe point in the main flow: the mark its
// handler leaves, and the call that ends the program there. Apart from the session, so that the
// clock and the terminal can end a wait without knowing the ways out.
#pragma once

#include <csignal>

// The signal whose ending waits, 0 for none; set by the session's handler.
extern volatile sig_atomic_t gDeferredEndSignal;
// How the program ends for it (the session's, registered when it starts).
void SetDeferredEnding(void (*end)(int sig));
// Ends the program as a terminating signal asked, if one arrived while a hook reported busy or
// asked for an ending in order. Call it only where no output is half made.
void EndOnDeferredSignal();

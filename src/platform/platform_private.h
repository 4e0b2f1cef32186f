// Hooks between the platform's own files for the ways out; not for the areas above.
#pragma once

// Puts back the terminal modes that a console-stage key read changed. Async-signal safe.
void ConsoleRestoreModes();
// Silences a tone left sounding. Async-signal safe.
void SpeakerSilence();

// The speaker and timed waits.
#pragma once

// A tone on the PC speaker where the terminal is a Linux console that allows it.
bool SpeakerHasTones();
void SoundOn(int hz);
void SoundOff();
// Where there are no tones: one terminal bell.
void TerminalBell();
// A real pause; the screen is flushed first.
void Delay(int ms);

// Tests: delays are added up instead of slept, tones and bells counted.
struct SpeakerLog {
    long long DelayedMs = 0;
    int Tones = 0;
    int Bells = 0;
};
void SetSpeakerLog(SpeakerLog* log);  // nullptr: real speaker and real waits

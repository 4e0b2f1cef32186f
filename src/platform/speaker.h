// The speaker: tones on the PC speaker where the terminal is a Linux console that allows it,
// else the terminal bell.
#pragma once

class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual bool HasTones() = 0;
    virtual void SoundOn(int hz) = 0;
    virtual void SoundOff() = 0;
    virtual void Bell() = 0;
};
void SetSpeaker(Speaker* speaker);  // nullptr: the real speaker

bool SpeakerHasTones();
void SoundOn(int hz);
void SoundOff();
// Where there are no tones: one terminal bell.
void TerminalBell();
// Two falling tones, or one bell where there are no tones; the pauses are kept either way.
void Beep();

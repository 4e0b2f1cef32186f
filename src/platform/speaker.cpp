// The PC speaker through the Linux console's tone ioctl, and the terminal bell.
#include "platform/speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "platform/console.h"
#include "platform/platform_private.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace {

constexpr long kTimerHz = 1193180;  // the PC's timer clock, which KIOCSOUND divides

int gToneFd = -2;  // -2 not probed yet, -1 no tones here
volatile sig_atomic_t gSounding = 0;

// KIOCSOUND is only allowed on a virtual console the program is attached to.
int ToneDescriptor() {
    if (gToneFd != -2) return gToneFd;
    gToneFd = -1;
    int mode = 0;
    int fd = open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        if (ioctl(fd, KDGETMODE, &mode) == 0) {
            gToneFd = fd;
            return gToneFd;
        }
        close(fd);
    }
    if (ioctl(STDIN_FILENO, KDGETMODE, &mode) == 0) gToneFd = STDIN_FILENO;
    return gToneFd;
}

void ConsoleSoundOn(int hz) {
    int fd = ToneDescriptor();
    if (fd < 0) return;
    if (hz <= 0) {
        SpeakerSilence();
        return;
    }
    long divisor = kTimerHz / hz;
    if (divisor < 1) divisor = 1;
    if (divisor > 65535) divisor = 65535;
    gSounding = 1;
    ioctl(fd, KIOCSOUND, divisor);
}

class ConsoleSpeaker : public Speaker {
  public:
    bool HasTones() override { return ToneDescriptor() >= 0; }
    void SoundOn(int hz) override { ConsoleSoundOn(hz); }
    void SoundOff() override {
        if (ToneDescriptor() >= 0) SpeakerSilence();
    }
    void Bell() override {
        if (TerminalActive()) {
            TerminalDisplay()->Bell();
            return;
        }
        // A bell byte in redirected output would only be noise in a file.
        if (!isatty(STDOUT_FILENO)) return;
        StdoutWrite("\a");
        StdoutFlush();
    }
};

ConsoleSpeaker gConsoleSpeaker;
Speaker* gSpeaker = &gConsoleSpeaker;

}  // namespace

void SetSpeaker(Speaker* speaker) {
    gSpeaker = speaker != nullptr ? speaker : &gConsoleSpeaker;
}

bool SpeakerHasTones() {
    return gSpeaker->HasTones();
}

void SoundOn(int hz) {
    gSpeaker->SoundOn(hz);
}

void SoundOff() {
    gSpeaker->SoundOff();
}

void SpeakerSilence() {
    if (gSounding == 0 || gToneFd < 0) return;
    ioctl(gToneFd, KIOCSOUND, 0);
    gSounding = 0;
}

void TerminalBell() {
    gSpeaker->Bell();
}

void Beep() {
    bool tones = SpeakerHasTones();
    if (!tones) TerminalBell();
    const int steps[][2] = {{800, 150}, {600, 100}};
    for (const auto& step : steps) {
        if (tones) SoundOn(step[0]);
        Delay(step[1]);
    }
    if (tones) SoundOff();
}

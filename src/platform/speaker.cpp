// The PC speaker through the Linux console's tone ioctl, the terminal bell, and real pauses.
#include "platform/speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/console.h"
#include "platform/platform_private.h"
#include "platform/printer_port.h"
#include "platform/terminal.h"

namespace {

constexpr long kTimerHz = 1193180;  // the PC's timer clock, which KIOCSOUND divides

SpeakerLog* gLog = nullptr;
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

}  // namespace

void SetSpeakerLog(SpeakerLog* log) {
    gLog = log;
}

// With a log the answer is fixed at no, so tests behave alike on every terminal.
bool SpeakerHasTones() {
    return gLog == nullptr && ToneDescriptor() >= 0;
}

void SoundOn(int hz) {
    if (gLog != nullptr) {
        ++gLog->Tones;
        return;
    }
    int fd = ToneDescriptor();
    if (fd < 0) return;
    if (hz <= 0) {
        SoundOff();
        return;
    }
    long divisor = kTimerHz / hz;
    if (divisor < 1) divisor = 1;
    if (divisor > 65535) divisor = 65535;
    gSounding = 1;
    ioctl(fd, KIOCSOUND, divisor);
}

void SoundOff() {
    if (gLog != nullptr) return;
    if (ToneDescriptor() < 0) return;
    SpeakerSilence();
}

void SpeakerSilence() {
    if (gSounding == 0 || gToneFd < 0) return;
    ioctl(gToneFd, KIOCSOUND, 0);
    gSounding = 0;
}

void TerminalBell() {
    if (gLog != nullptr) {
        ++gLog->Bells;
        return;
    }
    if (TerminalActive()) {
        TerminalDisplay()->Bell();
        return;
    }
    // A bell byte in redirected output would only be noise in a file.
    if (!isatty(STDOUT_FILENO)) return;
    StdoutWrite("\a");
    StdoutFlush();
}

void Delay(int ms) {
    if (ms <= 0) return;
    if (gLog != nullptr) {
        gLog->DelayedMs += ms;
        return;
    }
    // Whatever waits behind the pause should be visible and printed while it lasts.
    StdoutFlush();
    FlushScreen();
    PrinterFlush();
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

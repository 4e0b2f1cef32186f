// Waits: the one place that makes the screen whole and sends the printer its lines before the
// program pauses or waits for a key.
#include "platform/waits.h"

#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/terminal.h"

namespace {

std::vector<void (*)()>& WaitFlushes() {
    static std::vector<void (*)()> flushes;
    return flushes;
}

}  // namespace

void AddWaitFlush(void (*flush)()) {
    WaitFlushes().push_back(flush);
}

void RunWaitFlushes() {
    for (void (*flush)() : WaitFlushes()) flush();
}

void FlushBeforeWait() {
    // Whatever waits behind the pause should be visible and printed while it lasts.
    StdoutFlush();
    FlushScreen();
    RunWaitFlushes();
}

void Delay(int ms) {
    if (ms <= 0) return;
    FlushBeforeWait();
    ClockSleep(ms);
}

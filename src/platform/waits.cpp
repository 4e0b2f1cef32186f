// Waits: the one place that makes the screen whole and sends the printer its lines before the
// program pauses or waits for a key.
#include "platform/waits.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/printer_port.h"
#include "platform/terminal.h"

void FlushBeforeWait() {
    // Whatever waits behind the pause should be visible and printed while it lasts.
    StdoutFlush();
    FlushScreen();
    PrinterFlush();
}

void Delay(int ms) {
    if (ms <= 0) return;
    FlushBeforeWait();
    ClockSleep(ms);
}

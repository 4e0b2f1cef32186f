// The local date and time, monotonic time and real pauses, behind one interface so tests can
// fix all three.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/deferred_end.h"

namespace {

class SystemClock : public Clock {
  public:
    LocalDateTime Now() override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        LocalDateTime result;
        if (localtime_r(&now, &local) == nullptr) return result;
        result.Year = local.tm_year + 1900;
        result.Month = local.tm_mon + 1;
        result.Day = local.tm_mday;
        result.Weekday = local.tm_wday;
        result.Hour = local.tm_hour;
        result.Minute = local.tm_min;
        // A leap second reads as the last ordinary second, as the PC clock never shows 60.
        result.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
        return result;
    }
    void Sleep(int ms) override {
        timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
            EndOnDeferredSignal();
        }
    }
};

SystemClock gSystemClock;
Clock* gClock = &gSystemClock;

}  // namespace

void SetClock(Clock* clock) {
    gClock = clock != nullptr ? clock : &gSystemClock;
}

LocalDateTime ReadClock() {
    return gClock->Now();
}

void ClockSleep(int ms) {
    if (ms > 0) gClock->Sleep(ms);
}

namespace {
long long gLastMonotonicMs = 0;
}  // namespace

long long Clock::Monotonic() {
    timespec ts{};
    // The coarse clock (a few ms of resolution) costs a fraction of the fine one.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long long MonotonicMs() {
    gLastMonotonicMs = gClock->Monotonic();
    return gLastMonotonicMs;
}

long long LastMonotonicMs() {
    return gLastMonotonicMs;
}

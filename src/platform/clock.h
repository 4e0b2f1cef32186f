// The local date and time, read through one function so tests can fix it.
#pragma once

struct LocalDateTime {
    int Year = 1980;
    int Month = 1;  // 1..12
    int Day = 1;
    int Weekday = 0;  // 0 = Sunday
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

LocalDateTime ReadClock();
// Tests: every ReadClock answers `fixed` until called with nullptr.
void SetFixedClock(const LocalDateTime* fixed);
// Monotonic milliseconds, for pacing flushes and key checks.
long long MonotonicMs();

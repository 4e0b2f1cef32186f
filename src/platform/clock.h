// The local date and time, monotonic time and real pauses, behind one interface so tests can
// fix all three.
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

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() = 0;
    // A pause of ms milliseconds.
    virtual void Sleep(int ms) = 0;
    // Milliseconds from an arbitrary start that never goes back: by default the system's.
    virtual long long Monotonic();
};
void SetClock(Clock* clock);  // nullptr: the system clock and real pauses

LocalDateTime ReadClock();
// The pause itself, without the flushes that Delay does first.
void ClockSleep(int ms);
// The clock's monotonic milliseconds, for pacing flushes, status queries, retries and waits.
long long MonotonicMs();
// The reading MonotonicMs last took, without asking the clock: for the checks that ride on the
// print loop's one reading a line (the key check takes it).
long long LastMonotonicMs();

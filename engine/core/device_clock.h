#pragma once
// The device's local date and time: one call every reader goes through, so that tests and
// the console can put the calendar where they need it. A set clock keeps running from the
// moment it was set, on the engine's real time (which headless runs advance frame by frame).
#include <functional>

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;
};

class DeviceClock {
public:
    static LocalDateTime Now();
    // From now on the clock reads `at`, advancing with real time.
    static void Set(const LocalDateTime& at);
    // A fixed answer from a function (tests); nullptr goes back to the system clock.
    static void SetOverride(std::function<LocalDateTime()> now);
    // Back to the system clock.
    static void Reset();
    // A date that exists in the calendar (1 <= month <= 12, the day within its month,
    // 0-23 h, 0-59 min, 0-59 s).
    static bool Valid(const LocalDateTime& t);
    // Seconds since 1970-01-01 00:00:00 of the same calendar (no time zone), and back.
    static long long ToSeconds(const LocalDateTime& t);
    static LocalDateTime FromSeconds(long long s);
};

#pragma once
// The device's local date and time, with an override so that tests and scripted runs
// can set the calendar.
#include <functional>

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;
};

class LocalClock {
public:
    static LocalDateTime Now();
    // nullptr goes back to the system clock.
    static void SetOverride(std::function<LocalDateTime()> now);
};

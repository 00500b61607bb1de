#pragma once
// The device's local date and time as the game reads it (the engine's DeviceClock), with
// an override so that tests and scripted runs can set the calendar.
#include <functional>

#include "engine/core/device_clock.h"

class LocalClock {
public:
    static LocalDateTime Now() { return DeviceClock::Now(); }
    // nullptr goes back to the system clock.
    static void SetOverride(std::function<LocalDateTime()> now) { DeviceClock::SetOverride(std::move(now)); }
};

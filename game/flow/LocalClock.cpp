/*
 * Gives the local date and time from the override function if one is set, otherwise from the
 * system clock.
 */
#include "game/flow/LocalClock.h"

#include <ctime>

namespace {
std::function<LocalDateTime()>& override_() {
    static std::function<LocalDateTime()> f;
    return f;
}
}  // namespace

LocalDateTime LocalClock::Now() {
    if (override_()) return override_()();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void LocalClock::SetOverride(std::function<LocalDateTime()> now) { override_() = std::move(now); }

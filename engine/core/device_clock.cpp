/*
 * Answers the current local time from one of three sources, in this order: an override function, a
 * clock that was set, the system clock. Set and SetOverride each switch the other off, and Reset
 * switches off both. A set clock is kept as calendar seconds plus the real time of setting,
 * converted through day counts from 1970.
 */
#include "engine/core/device_clock.h"

#include <ctime>

#include "engine/core/time.h"

namespace {
struct ClockState {
    std::function<LocalDateTime()> override;
    bool set = false;
    long long setSeconds = 0;  // the calendar second that was set
    double setAt = 0;          // real time when it was set
};
ClockState& C() {
    static ClockState c;
    return c;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian), and back.
long long daysFromCivil(long long y, int m, int d) {
    // Years start in March here, so a leap day comes last and January and February belong to the
    // year before. 1970-01-01 becomes year 1969, day 306, and gives 135080 + 4 * 146097 - 719468 =
    // 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = (int)(doy - (153 * mp + 2) / 5 + 1);
    m = (int)(mp < 10 ? mp + 3 : mp - 9);
    y = (int)(yoe + era * 400 + (m <= 2));
}
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}
}  // namespace

LocalDateTime DeviceClock::Now() {
    ClockState& c = C();
    if (c.override) return c.override();
    // Set to 10:00:00 at real time 5.0 and read at 7.9, this gives 10:00:02: part seconds are cut
    // off.
    if (c.set) return FromSeconds(c.setSeconds + (long long)(Time::unscaledTimeAsDouble - c.setAt));
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void DeviceClock::Set(const LocalDateTime& at) {
    ClockState& c = C();
    c.override = nullptr;
    c.set = true;
    c.setSeconds = ToSeconds(at);
    c.setAt = Time::unscaledTimeAsDouble;
}

void DeviceClock::SetOverride(std::function<LocalDateTime()> now) {
    C().set = false;
    C().override = std::move(now);
}

void DeviceClock::Reset() {
    C().override = nullptr;
    C().set = false;
}

bool DeviceClock::Valid(const LocalDateTime& t) {
    // Goes first because daysInMonth indexes its table by month.
    if (t.month < 1 || t.month > 12) return false;
    if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) return false;
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

long long DeviceClock::ToSeconds(const LocalDateTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL + t.minute * 60LL + t.second;
}

LocalDateTime DeviceClock::FromSeconds(long long s) {
    // Rounds down so that rest stays within 0 to 86399: -1 gives day -1 and rest 86399, which is
    // 1969-12-31 23:59:59.
    long long days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    long long rest = s - days * 86400;
    LocalDateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = (int)(rest / 3600);
    t.minute = (int)(rest % 3600 / 60);
    t.second = (int)(rest % 60);
    return t;
}

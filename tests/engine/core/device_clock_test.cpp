// The device clock: a set clock runs on with real time and crosses days, months and years
// as the calendar does.
#include "engine/core/device_clock.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {
bool Same(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}
}  // namespace

TEST(DeviceClock, ASetClockAdvancesWithRealTimeAcrossTheCalendar) {
    struct Case {
        LocalDateTime set;
        float later;
        LocalDateTime reads;
    };
    // Each row is a start, the seconds that pass and the expected reading. 10:15:00 plus 65 s
    // gives 10:16:05, and an hour after 23:00 on 28 February lands on the 29th in 2028, a leap
    // year, but on 1 March in 2027.
    const Case cases[] = {
        {{2026, 3, 14, 10, 15, 0}, 65, {2026, 3, 14, 10, 16, 5}},
        {{2026, 3, 31, 23, 59, 30}, 45, {2026, 4, 1, 0, 0, 15}},
        {{2026, 12, 31, 23, 59, 59}, 1, {2027, 1, 1, 0, 0, 0}},
        {{2028, 2, 28, 23, 0, 0}, 3600, {2028, 2, 29, 0, 0, 0}},
        {{2027, 2, 28, 23, 0, 0}, 3600, {2027, 3, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Engine::Reset();
        DeviceClock::Set(c.set);
        EXPECT_TRUE(Same(DeviceClock::Now(), c.set));
        float left = c.later;
        // Time passes in frames of at most a quarter second, so 65 s takes 260 frames. A quarter
        // is exact in binary, so left reaches exactly 0 with no rounding drift.
        while (left > 0) {
            float dt = left > 0.25f ? 0.25f : left;
            Engine::Frame(dt);
            left -= dt;
        }
        LocalDateTime now = DeviceClock::Now();
        EXPECT_TRUE(Same(now, c.reads)) << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":"
                                        << now.minute << ":" << now.second;
    }
    // The clock is shared by the whole process, so the last case's set date must not carry over
    // into later tests.
    DeviceClock::Reset();
}

TEST(DeviceClock, ValidDatesAreThoseOfTheCalendar) {
    EXPECT_TRUE(DeviceClock::Valid({2028, 2, 29, 23, 59, 59}));
    EXPECT_FALSE(DeviceClock::Valid({2027, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(DeviceClock::Valid({2026, 13, 1, 0, 0, 0}));
    EXPECT_FALSE(DeviceClock::Valid({2026, 4, 31, 0, 0, 0}));
    EXPECT_FALSE(DeviceClock::Valid({2026, 4, 1, 24, 0, 0}));
    EXPECT_FALSE(DeviceClock::Valid({2026, 4, 1, 0, 60, 0}));
    EXPECT_EQ(DeviceClock::ToSeconds({1970, 1, 2, 0, 0, 0}), 86400);
    // That is 11017 days of 86400 s: 10957 up to 2000, then 31 and 29, so it also proves 2000
    // counts as a leap year.
    EXPECT_EQ(DeviceClock::ToSeconds({2000, 3, 1, 0, 0, 0}), 951868800);  // a well-known epoch value
}

TEST(DeviceClock, WithoutASetClockItReadsTheSystemsLocalTime) {
    DeviceClock::Reset();
    EXPECT_TRUE(DeviceClock::Valid(DeviceClock::Now()));
    EXPECT_GE(DeviceClock::Now().year, 2024);
}

// What the city earns while the player is away: the comparison of the stored and the
// current clock, the page, the collect, and the return from the background.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/game/city/city_rig.h"

using namespace cityrig;

namespace {
// Runs the OfflineEarnings component against a settable device clock and stored keys. The tests
// that check amounts write the old date and the earning stats first, set the clock, and then build
// the component and run frames, because the evaluation reads both. Its result sits in OfflineGain
// and OfflineCitizens and is counted up on a page; it reaches the "coins" and "citizens" keys when
// CollectOfflineBonus runs. Every evaluation also stores the current date, so the next one
// measures from there. The tables reset the engine and the store for each row, so that no row
// inherits a date or an unpaid gain.
struct AwayCase {
    const char* what;
    LocalDateTime stored, now;
    int offline, houses, houses2, offlinecons;
    float gain, citizens;
    int newDays;
};
}  // namespace

// With equal days of the month, the gain is the offline stat times the difference of the hour
// fields. With different days it is 24 hours of the stat plus 100 per house and 100 per upgraded
// house, and one citizen for each of these. Row two: 10 * 24 + 3 * 100 + 1 * 100 = 640, and 3 + 1
// = 4 citizens.
TEST_F(CityTest, TimeAwayPaysByTheClockFieldsWithAOneDayCap) {
    // Month and year do not enter the comparison, so March 5 to April 5 at the same hour gives 0.
    // Differences count by size, not sign: 13:50 back to 10:15 pays 3 hours, and a stat of -10
    // over 2 hours pays 20. A new day is counted even when there is nothing that earns.
    const AwayCase cases[] = {
        {"same day 10:15 -> 13:50, 2 houses", {2026, 3, 14, 10, 15}, {2026, 3, 14, 13, 50}, 10, 2, 0, 0, 30, 0, 0},
        {"next day, 3 houses, 1 upgraded", {2026, 3, 14, 10, 15}, {2026, 3, 15, 9, 0}, 10, 3, 1, 0, 640, 4, 1},
        {"31st -> 1st of the next month", {2026, 3, 31, 22, 0}, {2026, 4, 1, 8, 0}, 10, 1, 0, 0, 340, 1, 1},
        {"same day of another month, same hour", {2026, 3, 5, 10, 0}, {2026, 4, 5, 10, 30}, 10, 1, 0, 0, 0, 0, 0},
        {"nothing earns: no house, no building", {2026, 3, 14, 10, 0}, {2026, 3, 15, 10, 0}, 10, 0, 0, 0, 0, 0, 1},
        {"1 house, no building, 5 hours", {2026, 3, 14, 8, 0}, {2026, 3, 14, 13, 0}, 10, 1, 0, 0, 50, 0, 0},
        {"a gain of 0: same hour, same day", {2026, 3, 14, 10, 5}, {2026, 3, 14, 10, 40}, 10, 2, 0, 0, 0, 0, 0},
        {"10:59 -> 11:01 is an hour", {2026, 3, 14, 10, 59}, {2026, 3, 14, 11, 1}, 10, 1, 0, 0, 10, 0, 0},
        {"the building alone pays the hours", {2026, 3, 14, 9, 0}, {2026, 3, 14, 12, 0}, 10, 0, 0, 1, 30, 0, 0},
        {"clock set back on the same day", {2026, 3, 14, 13, 50}, {2026, 3, 14, 10, 15}, 10, 2, 0, 0, 30, 0, 0},
        {"clock set back a day", {2026, 3, 14, 10, 0}, {2026, 3, 13, 10, 0}, 10, 2, 0, 0, 440, 2, 1},
        {"forward by years, another day", {2026, 3, 14, 10, 0}, {2031, 8, 20, 10, 0}, 10, 1, 1, 0, 440, 2, 1},
        {"forward by years, same day of month", {2026, 3, 14, 10, 0}, {2031, 8, 14, 12, 0}, 10, 1, 0, 0, 20, 0, 0},
        {"a negative stat never takes coins", {2026, 3, 14, 10, 0}, {2026, 3, 14, 12, 0}, -10, 1, 0, 0, 20, 0, 0},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        StoreDate(c.stored);
        PlayerPrefs::SetInt("days", 4);
        PlayerPrefs::SetInt("offline", c.offline);
        PlayerPrefs::SetInt("houses", c.houses);
        PlayerPrefs::SetInt("houses2", c.houses2);
        PlayerPrefs::SetInt("offlinecons", c.offlinecons);
        // Starting from 7 rather than 0 shows both an early payment and a wallet that was
        // overwritten.
        PlayerPrefs::SetFloat("coins", 7);
        DeviceClock::Set(c.now);
        OfflineEarnings* oe = BuildOffline();
        frames(1);
        EXPECT_EQ(oe->OfflineGain, c.gain);
        EXPECT_EQ(oe->OfflineCitizens, c.citizens);
        // However far apart the dates are, "days" grows by at most one: the jump from 2026 to 2031
        // takes it from 4 to 5.
        EXPECT_EQ(PlayerPrefs::GetInt("days"), 4 + c.newDays);
        EXPECT_EQ(PageShown(oe), c.gain > 0) << "a page only for a gain";
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 7) << "nothing is paid before the collect";
        // The stored date is replaced by every evaluation, paid or not.
        EXPECT_EQ(PlayerPrefs::GetInt("dateYear"), c.now.year);
        EXPECT_EQ(PlayerPrefs::GetInt("dateMonth"), c.now.month);
        EXPECT_EQ(PlayerPrefs::GetInt("dateDay"), c.now.day);
        EXPECT_EQ(PlayerPrefs::GetInt("dateHour"), c.now.hour);
        EXPECT_EQ(PlayerPrefs::GetInt("dateMinute"), c.now.minute);
        if (c.gain > 0) {
            // The text climbs towards the gain over time, so the final figure can be read only
            // once the count has run out.
            seconds(1.1f);
            EXPECT_EQ(oe->offlineBonusText->text, std::to_string((int)c.gain));
            EXPECT_EQ(oe->offlineCitizenText->text, std::to_string((int)c.citizens));
        } else {
            EXPECT_EQ(oe->offlineBonusText->text, "0");
        }
        SceneManager::Shutdown();
    }
}

TEST_F(CityTest, TheCountShowsWholeNumbersRisingToTheGain) {
    StoreDate({2026, 3, 14, 10, 0});
    PlayerPrefs::SetInt("offline", 10);
    PlayerPrefs::SetInt("houses", 3);
    PlayerPrefs::SetInt("houses2", 1);
    DeviceClock::Set({2026, 3, 15, 10, 0});
    OfflineEarnings* oe = BuildOffline();
    frames(1);
    std::vector<int> shown;
    for (int i = 0; i < 70; ++i) {
        frames(1);
        const std::string& t = oe->offlineBonusText->text;
        // This check has to come before std::stoi, which would read "12.5" as 12 and hide the
        // fraction.
        ASSERT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
        // Frames that repeat the last number are skipped, but a drop differs from the last entry
        // and is kept, so the strict comparison below catches it.
        if (shown.empty() || shown.back() != std::stoi(t)) shown.push_back(std::stoi(t));
    }
    EXPECT_GT(shown.size(), 10u) << "the amount counts up";
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_EQ(shown.back(), 640);
}

TEST_F(CityTest, ABadStoredDateCountsAsOneNewDayAndIsRewritten) {
    struct Bad {
        const char* key;
        int value;  // -1000: the key is missing
    };
    // Each row breaks one field: a missing day, or a value outside the calendar or the clock. The
    // other fields match the current day and hour, except in the first row, where they are all 1.
    for (const Bad& b : {Bad{"dateDay", -1000}, Bad{"dateMonth", 13}, Bad{"dateHour", 99}, Bad{"dateMinute", -1},
                         Bad{"dateDay", 0}, Bad{"dateDay", 32}}) {
        SCOPED_TRACE(std::string(b.key) + " " + std::to_string(b.value));
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        // The row with the missing key must not store a full date first, since that would create
        // "dateDay".
        if (b.value != -1000 || std::string(b.key) != "dateDay") StoreDate({2026, 3, 14, 10, 0});
        if (b.value != -1000) PlayerPrefs::SetInt(b.key, b.value);
        if (b.value == -1000) {
            for (const char* k : {"dateYear", "dateMonth", "dateHour", "dateMinute"}) PlayerPrefs::SetInt(k, 1);
        }
        PlayerPrefs::SetInt("days", 1);
        PlayerPrefs::SetInt("houses", 1);
        PlayerPrefs::SetInt("offline", 10);
        std::vector<std::string> logged;
        Log::SetSink([&](const std::string& l) { logged.push_back(l); });
        DeviceClock::Set({2026, 3, 14, 10, 20});
        OfflineEarnings* oe = BuildOffline();
        frames(1);
        EXPECT_EQ(PlayerPrefs::GetInt("days"), 2);
        EXPECT_EQ(oe->difDay, 1);
        // Read normally, March 14 at 10:00 against 10:20 would pay 0. The 340 therefore comes from
        // the bad date being taken as one day: 240 for the hours and 100 for the house.
        EXPECT_EQ(oe->OfflineGain, 10 * 24 + 100);
        EXPECT_EQ(PlayerPrefs::GetInt("dateMonth"), 3);
        EXPECT_EQ(PlayerPrefs::GetInt("dateDay"), 14);
        EXPECT_EQ(PlayerPrefs::GetInt("dateHour"), 10);
        EXPECT_EQ(PlayerPrefs::GetInt("dateMinute"), 20);
        // The rewritten date compares normally from then on.
        oe->CollectOfflineBonus();
        // The collect before this has paid the 340, so nothing is carried over. Stored date and
        // clock now agree, which gives no new day and a gain of 0.
        oe->TryBonus();
        EXPECT_EQ(PlayerPrefs::GetInt("days"), 2);
        EXPECT_EQ(oe->OfflineGain, 0);
        // The sink holds a reference to the vector of this pass, so it has to be removed before
        // the vector goes out of scope.
        Log::SetSink(nullptr);
        SceneManager::Shutdown();
    }
}

// The stored date is one moment: a clock that turns midnight while it is being written must
// not leave the old day with the new hour (that would read as almost a whole day away later).
TEST_F(CityTest, TheStoredDateIsOneReadingOfTheClock) {
    Engine::Reset();
    PlayerPrefs::OpenInMemory();
    OfflineEarnings* oe = BuildOffline();
    frames(1);
    int reads = 0;
    // The first read gives the last second of the year and every later read gives midnight, so a
    // writer that asks the clock once per field would mix the two.
    DeviceClock::SetOverride([&reads]() -> LocalDateTime {
        return reads++ == 0 ? LocalDateTime{2026, 12, 31, 23, 59, 59} : LocalDateTime{2027, 1, 1, 0, 0, 0};
    });
    oe->SetDatePrefs();
    DeviceClock::Reset();
    const int stored[] = {PlayerPrefs::GetInt("dateYear"), PlayerPrefs::GetInt("dateMonth"),
                          PlayerPrefs::GetInt("dateDay"), PlayerPrefs::GetInt("dateHour"),
                          PlayerPrefs::GetInt("dateMinute")};
    // Either whole moment is accepted, so the test does not depend on which reading is used. A mix
    // such as 2026-12-31 with hour 0 matches neither.
    const bool oldYear = stored[0] == 2026 && stored[1] == 12 && stored[2] == 31 && stored[3] == 23 && stored[4] == 59;
    const bool newYear = stored[0] == 2027 && stored[1] == 1 && stored[2] == 1 && stored[3] == 0 && stored[4] == 0;
    EXPECT_TRUE(oldYear || newYear) << stored[0] << "-" << stored[1] << "-" << stored[2] << " " << stored[3] << ":"
                                    << stored[4];
    SceneManager::Shutdown();
}

TEST_F(CityTest, CollectPaysOnceEvenWhenTappedTwice) {
    StoreDate({2026, 3, 14, 10, 0});
    PlayerPrefs::SetInt("offline", 10);
    PlayerPrefs::SetInt("houses", 3);
    PlayerPrefs::SetInt("houses2", 1);
    PlayerPrefs::SetInt("citizens", 2);
    PlayerPrefs::SetFloat("coins", 15);
    // This is 25 hours after the stored date, yet the gain below is 640 and not 650: a change of
    // day pays 24 hours and adds no hour difference.
    DeviceClock::Set({2026, 3, 15, 11, 0});
    OfflineEarnings* oe = BuildOffline();
    frames(20);
    oe->CollectOfflineBonus();
    frames(2);
    oe->CollectOfflineBonus();  // the page is still closing
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 15 + 640);
    EXPECT_EQ(PlayerPrefs::GetInt("citizens"), 2 + 4);
    // The second tap must not be felt either, so the haptic count is checked along with the coins.
    EXPECT_EQ(Haptics::playedCount(HapticKind::MediumImpact), 1);
    seconds(0.3f);
    EXPECT_FALSE(PageShown(oe)) << "the page closes after the collect";
    EXPECT_EQ(oe->OfflineGain, 640) << "the amounts stay until the next evaluation";
}

TEST_F(CityTest, ClosingThePageWithoutCollectingPaysNothing) {
    StoreDate({2026, 3, 14, 10, 0});
    PlayerPrefs::SetInt("offline", 10);
    PlayerPrefs::SetInt("houses", 1);
    DeviceClock::Set({2026, 3, 14, 12, 0});
    OfflineEarnings* oe = BuildOffline();
    frames(5);
    oe->CloseBonusPage();
    seconds(0.3f);
    EXPECT_FALSE(PageShown(oe));
    // The page offered 2 * 10 = 20 coins. Closing it gives them up, so a late collect finds
    // nothing to pay.
    oe->CollectOfflineBonus();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0);
}

// A phone that sends the pause and the return with no frame in between, and one that keeps
// running frames while in the background: both re-evaluate on the return.
TEST_F(CityTest, AReturnFromTheBackgroundReevaluatesWithOrWithoutFramesInBetween) {
    for (int framesWhilePaused : {0, 5}) {
        SCOPED_TRACE(framesWhilePaused);
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        StoreDate({2026, 3, 14, 10, 0});
        PlayerPrefs::SetInt("offline", 10);
        PlayerPrefs::SetInt("houses", 1);
        // The clock equals the stored date, so the start itself yields no gain. The page seen
        // later can then come only from the return.
        DeviceClock::Set({2026, 3, 14, 10, 0});
        OfflineEarnings* oe = BuildOffline();
        frames(2);
        ASSERT_FALSE(PageShown(oe));
        Engine::Pause(true);
        frames(framesWhilePaused);
        // The clock moves after the paused frames and before the return, so a component that
        // evaluated only while paused would miss the new day.
        DeviceClock::Set({2026, 3, 15, 10, 0});
        Engine::Pause(false);
        frames(1);
        EXPECT_EQ(oe->OfflineGain, 340);
        EXPECT_TRUE(PageShown(oe));
        EXPECT_FALSE(oe->BonusPause);
        SceneManager::Shutdown();
    }
}

TEST_F(CityTest, APauseDuringTheCountStillPaysTheGainExactlyOnce) {
    StoreDate({2026, 3, 14, 10, 0});
    PlayerPrefs::SetInt("offline", 10);
    PlayerPrefs::SetInt("houses", 2);
    DeviceClock::Set({2026, 3, 14, 13, 0});
    OfflineEarnings* oe = BuildOffline();
    frames(20);  // the page is counting
    // The first evaluation already stored 13:00, so this return measures 0 hours. It must neither
    // clear the 30 nor add it again.
    Engine::Pause(true);
    Engine::Pause(false);
    frames(70);
    EXPECT_TRUE(PageShown(oe));
    EXPECT_EQ(oe->offlineBonusText->text, "30") << "the page still shows what it counted";
    oe->CollectOfflineBonus();
    oe->CollectOfflineBonus();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 30);
}

// The stored date moves on at every evaluation, so a second one while the page is still
// unpaid must not drop what the page shows.
TEST_F(CityTest, AnEvaluationWhileThePageIsUnpaidAddsToIt) {
    StoreDate({2026, 3, 14, 10, 0});
    PlayerPrefs::SetInt("offline", 10);
    PlayerPrefs::SetInt("houses", 2);
    DeviceClock::Set({2026, 3, 14, 13, 0});
    OfflineEarnings* oe = BuildOffline();
    frames(5);
    // The stored date is 13:00 by now, so the return adds 2 * 10 = 20 to the unpaid 3 * 10 = 30.
    DeviceClock::Set({2026, 3, 14, 15, 0});
    Engine::Pause(true);
    Engine::Pause(false);
    frames(70);
    EXPECT_EQ(oe->offlineBonusText->text, "50");
    oe->CollectOfflineBonus();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 50);
}

TEST_F(CityTest, QuittingMarksTheComponentPaused) {
    DeviceClock::Set({2026, 3, 14, 10, 0});
    StoreDate({2026, 3, 14, 10, 0});
    OfflineEarnings* oe = BuildOffline();
    frames(1);
    Engine::Quit();
    EXPECT_TRUE(oe->isPaused);
}

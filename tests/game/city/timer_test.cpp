// Timed stations: the per-second countdown, the deduction of the time away, the clock text
// and fill, the cohort rule of a new game, the skip by video, and damaged stored counts.
#include "game/city/Timer.h"

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/city/TimerUI.h"
#include "game/city/Upgrades.h"
#include "tests/game/city/city_rig.h"

using namespace cityrig;

namespace {
// Fixture for stations made by hand. A test first sets the stored values and the device clock,
// then adds its stations between BeginBuild and EndBuild, and reads the results after at least one
// frame.
class TimerTest : public CityTest {
protected:
    // Plain pointers into the scene. `timer` is not to be followed once the station has unlocked,
    // because unlocking removes that component; the other objects stay.
    struct Station {
        Timer* timer;
        GameObject *countdown, *unlocked;
        Text* clock;
        Image* fill;
    };
    // Wires one station the way the scene file would. The id names the stored count: "lab" counts
    // in the key "labtimer", in seconds, and `timeToWait` is the full wait it is measured against.
    Station AddStation(const std::string& id, int timeToWait) {
        GameObject* go = scene().CreateGameObject("Station_" + id);
        Station s{};
        s.countdown = scene().CreateGameObject("Timer", go->transform());
        s.unlocked = scene().CreateGameObject("Build", go->transform());
        s.clock = AddText("Clock", s.countdown);
        s.fill = Ui("Fill", s.countdown)->AddComponent<Image>();
        s.timer = go->AddComponent<Timer>();
        s.timer->id = id;
        s.timer->timeToWait = timeToWait;
        s.timer->timerTxt = s.clock;
        s.timer->timerFill = s.fill;
        s.timer->timer = s.countdown;
        s.timer->build = s.unlocked;
        return s;
    }
    // Asks the station object, reached as the parent of the countdown, whether it still has a
    // Timer. Testing `s.timer` itself would not do, as the pointer keeps its value after the
    // component is gone.
    bool Alive(const Station& s) {
        return !s.countdown->transform()->parent()->gameObject()->GetComponents<Timer>().empty();
    }
};
}  // namespace

TEST_F(TimerTest, ClockTextIsHoursMinutesSecondsTwoDigitsEach) {
    struct Case {
        int seconds;
        const char* text;
    };
    // 3661 is 3600 + 60 + 1, one of each unit. 360000 s are 100 hours: hours do not roll over into
    // days, and the two digits are a minimum, not a limit.
    for (const Case& c : {Case{86400, "24:00:00"}, Case{86399, "23:59:59"}, Case{3661, "01:01:01"},
                          Case{59, "00:00:59"}, Case{360000, "100:00:00"}})
        EXPECT_EQ(Timer::ClockText(c.seconds), c.text) << c.seconds;
}

TEST_F(TimerTest, AFreshDayLongTimerCountsDownOnceASecondWithItsFill) {
    // The stored date equals the clock, so no time away can shorten the first reading.
    DeviceClock::Set({2026, 3, 14, 10, 0});
    StoreDate({2026, 3, 14, 10, 0});
    scene().BeginBuild();
    Station s = AddStation("lab", 86400);
    scene().EndBuild();
    frames(1);
    EXPECT_EQ(s.clock->text, "24:00:00");
    // The fill shows the part already waited, not the part left: 0 at the start and 1/86400 after
    // one second.
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 0);
    EXPECT_TRUE(s.countdown->activeSelf());
    EXPECT_FALSE(s.unlocked->activeSelf());
    seconds(1.0f);
    EXPECT_EQ(s.clock->text, "23:59:59");
    EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), 86399);
    // 1/86400 is about 1.16e-5, so the tolerance has to be this small for a fill still at 0 to
    // fail.
    EXPECT_NEAR(s.fill->fillAmount, 1.0f / 86400, 1e-7);
}

TEST_F(TimerTest, TheLastSecondUnlocksTheStationAndRemovesTheTimer) {
    // A stored count takes precedence over the station's wait: the clock starts at 2 s although
    // the full wait is 3600 s.
    PlayerPrefs::SetInt("labtimer", 2);
    scene().BeginBuild();
    Station s = AddStation("lab", 3600);
    scene().EndBuild();
    frames(1);
    EXPECT_EQ(s.clock->text, "00:00:02");
    // Slightly more than two seconds, so that the second tick surely falls inside the run.
    seconds(2.05f);
    EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), 0);
    EXPECT_FALSE(s.countdown->activeSelf());
    EXPECT_TRUE(s.unlocked->activeSelf());
    EXPECT_FALSE(Alive(s));
}

TEST_F(TimerTest, TheTimeAwayIsDeductedFromACountdownThatHasBegun) {
    struct Case {
        const char* what;
        LocalDateTime stored, now;
        int remaining, wait, after;
    };
    // 2 h 15 min are 8100 s. Hours and minutes are differenced separately, the minutes by their
    // size: 10:50 to 11:10 gives 1 h + 40 min = 6000 s. A new date takes 86400 s whatever the
    // hour, so 86399 ends at 0 after only 23 hours. A count equal to the full wait has not begun
    // and is left whole.
    const Case cases[] = {
        {"2 h 15 min of clock difference", {2026, 3, 14, 10, 0}, {2026, 3, 14, 12, 15}, 80000, 86400, 80000 - 8100},
        {"10:50 -> 11:10: the minutes on their own",
         {2026, 3, 14, 10, 50},
         {2026, 3, 14, 11, 10},
         80000,
         86400,
         80000 - 6000},
        {"a new day: a whole day", {2026, 3, 14, 10, 0}, {2026, 3, 15, 9, 0}, 86399, 86400, 0},
        {"more than is left stops at 0", {2026, 3, 14, 10, 0}, {2026, 3, 14, 13, 0}, 5000, 86400, 0},
        {"not begun: the full wait stays", {2026, 3, 14, 10, 0}, {2026, 3, 14, 13, 0}, 86400, 86400, 86400},
        {"nothing away", {2026, 3, 14, 10, 0}, {2026, 3, 14, 10, 0}, 500, 3600, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty store and engine; otherwise the count and date saved by the
        // case before would take part in the deduction.
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        StoreDate(c.stored);
        DeviceClock::Set(c.now);
        PlayerPrefs::SetInt("labtimer", c.remaining);
        // The timers deduct what this object measures, so it is built before the station. Only its
        // presence in the scene matters here, not the pointer.
        OfflineEarnings* oe = BuildOffline();
        (void)oe;
        scene().BeginBuild();
        Station s = AddStation("lab", c.wait);
        scene().EndBuild();
        frames(1);
        EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), c.after);
        EXPECT_EQ(s.unlocked->activeSelf(), c.after == 0);
        SceneManager::Shutdown();
    }
}

// On a return from the background the evaluation runs first and every timer deducts what
// it measured; time spent in the city since the last evaluation is counted twice.
TEST_F(TimerTest, AReturnFromTheBackgroundDeductsTheTimeJustMeasured) {
    StoreDate({2026, 3, 14, 10, 0});
    DeviceClock::Set({2026, 3, 14, 10, 0});
    PlayerPrefs::SetInt("labtimer", 20000);
    BuildOffline();
    scene().BeginBuild();
    Station s = AddStation("lab", 86400);
    scene().EndBuild();
    frames(1);
    // Two ticks, 20000 to 19998. The device clock is set by hand and still reads 10:00, so these
    // seconds come from the running countdown alone.
    seconds(2.1f);
    EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), 19998);
    Engine::Pause(true);
    // The clock moves while the game is paused: 1 h 30 min are 5400 s, which leaves 14598 s, or
    // 04:03:18 on the clock.
    DeviceClock::Set({2026, 3, 14, 11, 30});
    Engine::Pause(false);
    frames(1);
    EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), 19998 - 5400);
    EXPECT_EQ(s.clock->text, Timer::ClockText(19998 - 5400));
}

TEST_F(TimerTest, ACountOutOfRangeIsClampedAndLoggedOnce) {
    struct Case {
        int stored, wait, after;
    };
    // -5 is raised to 0, which opens the station at once; 99999 is cut to the full wait of 3600,
    // so the station waits from the start.
    for (const Case& c : {Case{-5, 3600, 0}, Case{99999, 3600, 3600}}) {
        SCOPED_TRACE(c.stored);
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("shoptimer", c.stored);
        std::vector<std::string> logged;
        // Keeps only lines that name the shop, so that messages from other parts cannot disturb
        // the count.
        Log::SetSink([&](const std::string& l) {
            if (l.find("shop") != std::string::npos) logged.push_back(l);
        });
        scene().BeginBuild();
        Station s = AddStation("shop", c.wait);
        scene().EndBuild();
        frames(1);
        EXPECT_EQ(PlayerPrefs::GetInt("shoptimer"), c.after);
        EXPECT_EQ(s.unlocked->activeSelf(), c.after == 0);
        // A second start must find the corrected count and stay silent. In the -5 case the timer
        // has already been removed, so there is nothing to restart.
        if (Alive(s)) s.timer->Restart();
        EXPECT_EQ(logged.size(), 1u);
        // The sink holds a reference to `logged`, which ends with this pass of the loop, so it has
        // to be taken out first.
        Log::SetSink(nullptr);
        SceneManager::Shutdown();
    }
}

// A new game: the first launch writes each timer's wait after the cohort rule.
TEST_F(TimerTest, OnANewGameOnlyTheTimerCohortWaitsAtEveryStation) {
    struct Case {
        const char* cohort;
        bool labCounting;
    };
    for (const Case& c : {Case{"Timer", true}, Case{"", false}, Case{"Less Ads", false}}) {
        SCOPED_TRACE(c.cohort);
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        BrevloSettings bs;
        bs.cohort = c.cohort;
        // The cohort has to be known before the scene is built, because the first launch decides
        // the waits from it.
        Brevlo::Configure(bs);
        DeviceClock::Set({2026, 3, 14, 10, 0});
        scene().BeginBuild();
        scene().CreateGameObject("Upgrades")->AddComponent<Upgrades>();
        Station shop = AddStation("shop", 3600);
        Station lab = AddStation("lab", 1800);
        scene().EndBuild();
        frames(1);
        EXPECT_TRUE(shop.countdown->activeSelf()) << "the shop always waits";
        EXPECT_EQ(shop.clock->text, "01:00:00");
        EXPECT_EQ(lab.countdown->activeSelf(), c.labCounting);
        EXPECT_EQ(lab.unlocked->activeSelf(), !c.labCounting);
        // A waiting lab stores its own wait of 1800 s; any other cohort stores 0, which opens the
        // station just as a finished countdown does.
        EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), c.labCounting ? 1800 : 0);
        SceneManager::Shutdown();
    }
}

TEST_F(TimerTest, ASkipNeedsAFullyWatchedVideo) {
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        BrevloSettings bs;
        bs.provider = "simulated";
        bs.videoSeconds = 0.2f;
        bs.videoRewarded = watched;
        // The simulated video lasts 0.2 s, so the full second run after the press goes well past
        // its end.
        Brevlo::Configure(bs);
        PlayerPrefs::SetInt("labtimer", 1000);
        scene().BeginBuild();
        Station s = AddStation("lab", 3600);
        TimerUI* ui = scene().CreateGameObject("TimerUI")->AddComponent<TimerUI>();
        scene().EndBuild();
        frames(1);
        // SkipTime acts on the station held in `timerCur`, so this is set before the press.
        ui->timerCur = s.timer;
        ui->SkipTime();
        seconds(1.0f);
        // Without a reward the video is ended by closing it, and the half second after that leaves
        // time for a wrong unlock to show.
        if (!watched) Brevlo::CloseAd();
        seconds(0.5f);
        EXPECT_EQ(s.unlocked->activeSelf(), watched);
        EXPECT_EQ(Alive(s), !watched);
        if (watched)
            EXPECT_EQ(PlayerPrefs::GetInt("labtimer"), 0);
        else
            EXPECT_LT(PlayerPrefs::GetInt("labtimer"), 1000) << "the countdown runs on";
        SceneManager::Shutdown();
    }
}

TEST_F(TimerTest, ASkipWithoutAVideoOrATimerDoesNothing) {
    BrevloSettings bs;
    bs.provider = "simulated";
    bs.videoAvailable = false;
    Brevlo::Configure(bs);
    PlayerPrefs::SetInt("labtimer", 1000);
    scene().BeginBuild();
    Station s = AddStation("lab", 3600);
    TimerUI* ui = scene().CreateGameObject("TimerUI")->AddComponent<TimerUI>();
    scene().EndBuild();
    frames(1);
    // Pressed first with no station chosen, then with one chosen but no video to show. The call
    // count of 0 below covers both presses.
    ui->SkipTime();
    ui->timerCur = s.timer;
    ui->SkipTime();
    // One second takes little from a count of 1000, so only a skip could have removed the timer by
    // now.
    seconds(1.0f);
    EXPECT_EQ(Brevlo::CallCount("ShowRewardedVideo"), 0);
    EXPECT_TRUE(Alive(s));
}

// The publisher facade: both providers, display conditions, timing of callbacks, analytics.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "game/services/AdOverlays.h"
#include "game/services/Brevlo.h"
#include "tests/content_world.h"

namespace {

// Drives the publisher facade by hand, one engine frame at a time, and checks what it shows, what
// it records and when it answers. A test configures the facade with a provider and settings, makes
// calls, then advances time with RunFor or single frames until callbacks are due. Results are read
// from the callbacks, the overlay state, the call and event logs or the analytics file. The facade
// is shared static state that outlives an engine reset, so a test that needs certain settings has
// to configure them before its first call.
class Services : public ContentWorld {
protected:
    Services() { bootGame = false; }
    void Simulated(BrevloSettings s = {}) {
        s.provider = "simulated";
        Brevlo::Configure(s);
    }
    // Frames of `dt` real seconds until `seconds` have passed.
    void RunFor(float seconds, float dt = 0.25f) {
        // The small allowance absorbs rounding in the sum, so 1.75 s at the default step is
        // exactly 7 frames. A length that is no multiple of the step is rounded up: 0.6 s runs 3
        // frames, or 0.75 s.
        for (float t = 0; t < seconds - 1e-4f; t += dt) Engine::Frame(dt);
    }
};

TEST_F(Services, NoneProviderShowsNothingButStillAnswersInALaterFrame) {
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "");
    EXPECT_FALSE(Brevlo::IsRewardedVideoAvailable());
    int videoCalls = 0, interstitialDone = 0, gdprCalls = 0;
    // Both start as true, so a false seen later must have come from the callback.
    bool reward = true, gdpr = true;
    Brevlo::ShowRewardedVideo([&](bool r) {
        ++videoCalls;
        reward = r;
    });
    Brevlo::ShowInterstitial([&] { ++interstitialDone; });
    Brevlo::RequestGdprApplicability([&](bool a) {
        ++gdprCalls;
        gdpr = a;
    });
    Brevlo::ShowBanner();
    Brevlo::OnGameStarted("1");
    // Nothing comes back inside the call itself.
    EXPECT_EQ(videoCalls + interstitialDone + gdprCalls, 0);
    // A single frame is enough to deliver all three pending answers.
    Engine::Frame(1.0f / 60);
    EXPECT_EQ(videoCalls, 1);
    EXPECT_FALSE(reward);
    EXPECT_EQ(interstitialDone, 1);
    EXPECT_EQ(gdprCalls, 1);
    EXPECT_FALSE(gdpr);
    for (int i = 0; i < 5; ++i) Engine::Frame(1.0f / 60);
    // Five frames on, the total is still 3: no request is answered twice.
    EXPECT_EQ(videoCalls + interstitialDone + gdprCalls, 3);
    EXPECT_EQ(Brevlo::overlay().kind, BrevloOverlay::None);
    EXPECT_FALSE(Brevlo::overlay().banner);
}

TEST_F(Services, AnswersOfAFinishedRunNeverReachTheNextOne) {
    // The request is made after 10 frames and the new run lasts 20, so an answer still held
    // against the old frame count would have time to come due.
    for (int i = 0; i < 10; ++i) Engine::Frame(1.0f / 60);
    int answers = 0;
    Brevlo::ShowRewardedVideo([&](bool) { ++answers; });
    Engine::Reset();  // the next test or run starts; the facade itself lives on
    for (int i = 0; i < 20; ++i) Engine::Frame(1.0f / 60);
    EXPECT_EQ(answers, 0);
    // The facade must still answer after the reset. The count of 1 is this request alone, as the
    // dropped one never adds to it.
    Brevlo::ShowRewardedVideo([&](bool) { ++answers; });
    Engine::Frame(1.0f / 60);
    EXPECT_EQ(answers, 1);
}

TEST_F(Services, EveryCallIsLoggedWithItsArguments) {
    Brevlo::GetPlayerCohort();
    Brevlo::SetInterstitialAdsDisplayConditions(30, 30, 10, -1);
    Brevlo::ShowBanner();
    Brevlo::ShowInterstitial();
    Brevlo::IsRewardedVideoAvailable();
    Brevlo::ShowRewardedVideo([](bool) {});
    Brevlo::OnGameStarted("3");
    Brevlo::OnGameFinished(true, 0, "3");
    Brevlo::OnGameFinished(false, 0, "4");
    Brevlo::RequestGdprApplicability([](bool) {});
    Brevlo::ShowGDPRBanner();
    Brevlo::ShowGDPRSettings();
    Brevlo::ShowCohortDebugMenu();
    // Each entry is the operation's name followed by its plain arguments, with booleans spelled
    // out; callbacks leave no trace. Calls are recorded even though this provider shows nothing,
    // and the exact comparison also fails on an extra entry.
    const std::vector<std::string> want = {"GetPlayerCohort",
                                           "SetInterstitialAdsDisplayConditions 30 30 10 -1",
                                           "ShowBanner",
                                           "ShowInterstitial",
                                           "IsRewardedVideoAvailable",
                                           "ShowRewardedVideo",
                                           "OnGameStarted 3",
                                           "OnGameFinished true 0 3",
                                           "OnGameFinished false 0 4",
                                           "RequestGdprApplicability",
                                           "ShowGDPRBanner",
                                           "ShowGDPRSettings",
                                           "ShowCohortDebugMenu"};
    EXPECT_EQ(Brevlo::calls(), want);
    EXPECT_EQ(Brevlo::CallCount("OnGameFinished"), 2);
    EXPECT_EQ(Brevlo::CallCount("OnGame"), 0);  // whole operation names only
}

// Follows one 2 s video: 7 frames of 0.25 s leave it running with 0.25 s to go, and 2 more take it
// past its end.
TEST_F(Services, RewardedVideoRunsInRealTimeAndAnswersOnce) {
    BrevloSettings s;
    s.videoSeconds = 2.0f;
    Simulated(s);
    ASSERT_TRUE(Brevlo::IsRewardedVideoAvailable());
    std::vector<bool> answers;
    Brevlo::ShowRewardedVideo([&](bool r) { answers.push_back(r); });
    EXPECT_EQ(Brevlo::overlay().kind, BrevloOverlay::RewardedVideo);
    EXPECT_FALSE(Brevlo::IsRewardedVideoAvailable());  // one video at a time
    Time::timeScale = 0;                               // the revive countdown stops game time; the video goes on
    RunFor(1.75f);
    EXPECT_TRUE(answers.empty());
    EXPECT_GT(Brevlo::overlay().secondsLeft, 0.0f);
    RunFor(0.5f);
    ASSERT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(Brevlo::overlay().kind, BrevloOverlay::None);
    EXPECT_TRUE(Brevlo::IsRewardedVideoAvailable());
    // Longer than the whole video, so a second answer would have had time to arrive.
    RunFor(3);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(Services, RewardedVideoOutcomes) {
    struct Case {
        const char* name;
        bool available, rewarded, closeEarly;
        bool want;
    };
    // The flags are in the order available, rewarded, closeEarly, then the answer wanted. Only a
    // video that exists, is rewarded and runs to its end gives true.
    const std::vector<Case> cases = {
        {"watched to the end", true, true, false, true},
        {"closed early", true, true, true, false},
        {"not rewarded by the service", true, false, false, false},
        {"no video to show", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrevloSettings s;
        s.videoSeconds = 1.0f;
        s.videoAvailable = c.available;
        s.videoRewarded = c.rewarded;
        Simulated(s);
        EXPECT_EQ(Brevlo::IsRewardedVideoAvailable(), c.available);
        std::vector<bool> answers;
        // Asked for even when no video is available: the caller still gets one answer, false, and
        // is not left waiting.
        Brevlo::ShowRewardedVideo([&](bool r) { answers.push_back(r); });
        Engine::Frame(0.25f);
        // Closes the video at 0.25 s of its 1 s.
        if (c.closeEarly) Brevlo::CloseAd();
        // Long enough for the watched video to end, and for a closed one to show up if it answered
        // again.
        RunFor(2);
        EXPECT_EQ(answers, std::vector<bool>{c.want});
    }
}

TEST_F(Services, SimulatedAdsShowOnScreenAndTheCloseButtonEndsThem) {
    BrevloSettings s;
    s.videoSeconds = 3.0f;
    s.interstitialSeconds = 2.0f;
    Simulated(s);
    std::vector<bool> answers;
    Brevlo::ShowRewardedVideo([&](bool r) { answers.push_back(r); });
    Engine::Frame(0.5f);
    AdOverlayState st = AdOverlays::state();
    EXPECT_EQ(st.kind, AdOverlayState::Rewarded);
    EXPECT_EQ(st.totalSeconds, 3.0f);
    // 3 s less the one frame of 0.5 s.
    EXPECT_NEAR(st.secondsLeft, 2.5f, 1e-3);
    AdOverlays::Close();  // the player gives up on the video
    // No frame runs in between: closing answers inside the call itself, unlike the answers of the
    // "none" provider, which wait for the next frame.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(AdOverlays::state().kind, AdOverlayState::None);

    int closed = 0;
    Brevlo::ShowBanner();
    Brevlo::ShowInterstitial([&] { ++closed; });
    EXPECT_EQ(AdOverlays::state().kind, AdOverlayState::Interstitial);
    EXPECT_TRUE(AdOverlays::state().banner);
    // Outlasts the 2 s interstitial, which ends by itself and calls back once.
    RunFor(2.5f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(AdOverlays::state().kind, AdOverlayState::None);

    Brevlo::Configure(BrevloSettings{});  // no services: nothing on screen
    EXPECT_FALSE(AdOverlays::state().banner);
}

TEST_F(Services, InterstitialConditionsOfTheLessAdsCohort) {
    BrevloSettings s;
    s.interstitialSeconds = 1.0f;
    Simulated(s);
    // As the steps below show, the numbers ask for 30 s of session, 30 s since the previous
    // interstitial and 10 games since it; -1 adds no wait after a rewarded video.
    Brevlo::SetInterstitialAdsDisplayConditions(30, 30, 10, -1);
    // Tells whether a request was granted by counting "interstitial shown" events before and after
    // it. A look at the overlay could mistake an ad still on screen for a new one.
    auto shows = [] {
        int before = 0;
        for (auto& e : Brevlo::events()) before += e == "interstitial shown";
        Brevlo::ShowInterstitial();
        int after = 0;
        for (auto& e : Brevlo::events()) after += e == "interstitial shown";
        return after > before;
    };
    RunFor(10);
    EXPECT_FALSE(shows()) << "before 30 s of session";
    // Brings the session to 31 s. No games have been started, so the first interstitial does not
    // wait for the game count.
    RunFor(21);
    EXPECT_TRUE(shows()) << "after 30 s of session";
    RunFor(5);
    // 12 games meet the count, which leaves the 5 s since the last ad as the reason for the
    // refusal.
    for (int g = 0; g < 12; ++g) Brevlo::OnGameStarted("5");
    EXPECT_FALSE(shows()) << "5 s after the previous one";
    // Makes it 35 s since the last ad. The 12 games still count, so a refused request does not
    // restart the game count.
    RunFor(30);
    EXPECT_TRUE(shows()) << "35 s and 12 games later";
    // Time is satisfied at 31 s, so the refusal after 9 games rests on the count alone; the tenth
    // game turns it.
    RunFor(31);
    for (int g = 0; g < 9; ++g) Brevlo::OnGameStarted("5");
    EXPECT_FALSE(shows()) << "only 9 games since the previous one";
    Brevlo::OnGameStarted("5");
    EXPECT_TRUE(shows()) << "10 games since the previous one";
    // Lets the 1 s ad end, so the next refusal comes from the conditions and not from an ad still
    // showing.
    RunFor(2);
    EXPECT_FALSE(shows()) << "conditions still apply";
    Brevlo::ShowInterstitial(nullptr, true);
    EXPECT_EQ(Brevlo::overlay().kind, BrevloOverlay::Interstitial) << "ignoreConditions";
}

TEST_F(Services, InterstitialWaitsAfterARewardedVideoOnlyWhenAsked) {
    for (int delay : {-1, 20}) {
        SCOPED_TRACE(delay);
        BrevloSettings s;
        s.videoSeconds = 1.0f;
        s.interstitialSeconds = 1.0f;
        Simulated(s);
        // With the other three conditions at 0, only the delay after a video can hold the
        // interstitial back.
        Brevlo::SetInterstitialAdsDisplayConditions(0, 0, 0, delay);
        Brevlo::ShowRewardedVideo([](bool) {});
        // The 1 s video is over by now, but less than 20 s have passed since it. Only the round
        // with a delay of -1 may show the ad.
        RunFor(6);
        Brevlo::ShowInterstitial();
        EXPECT_EQ(Brevlo::overlay().kind == BrevloOverlay::Interstitial, delay < 0);
        // At 26 s from the start of the video, the 20 s delay is over. In the round with no delay,
        // this also lets the first interstitial end before the second is asked for.
        RunFor(20);
        Brevlo::ShowInterstitial();
        EXPECT_EQ(Brevlo::overlay().kind, BrevloOverlay::Interstitial);
        // Clears the 1 s interstitial off the screen before the next round.
        RunFor(2);
    }
}

TEST_F(Services, InterstitialCompletionComesAfterItEndsOrWhenRefused) {
    BrevloSettings s;
    s.interstitialSeconds = 1.5f;
    Simulated(s);
    int done = 0;
    Brevlo::ShowInterstitial([&] { ++done; });
    // Adding 10 here and 1 above tells the callbacks apart: 10 after one frame means only the
    // refused request has answered, and 11 means both have, once each.
    Brevlo::ShowInterstitial([&] { done += 10; });  // refused: one is already showing
    Engine::Frame(0.25f);
    EXPECT_EQ(done, 10);
    // Together with the first frame this makes 1.75 s, past the ad's 1.5 s.
    RunFor(1.5f);
    EXPECT_EQ(done, 11);
}

TEST_F(Services, CohortAndConsentFromSettings) {
    BrevloSettings s;
    s.cohort = "Full Neck";
    s.gdprApplies = true;
    Simulated(s);
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "Full Neck");
    bool applies = false;
    Brevlo::RequestGdprApplicability([&](bool a) { applies = a; });
    Engine::Frame(1.0f / 60);
    EXPECT_TRUE(applies);
    // Without services a run can still name its cohort; by default there is none.
    s.provider = "none";
    // s still holds the cohort, since Simulated works on a copy, so only the provider changes
    // here.
    Brevlo::Configure(s);
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "Full Neck");
    EXPECT_FALSE(Brevlo::IsRewardedVideoAvailable());
    Brevlo::Configure(BrevloSettings{});
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "");
}

TEST_F(Services, AnalyticsAreAppendedAsJsonLines) {
    const std::string file = ::testing::TempDir() + "gf-analytics.jsonl";
    // Events are appended, so lines left by an earlier run would spoil the count below.
    std::remove(file.c_str());
    BrevloSettings s;
    s.analyticsFile = file;
    s.cohort = "Timer";
    Simulated(s);
    Brevlo::OnGameStarted("3");
    // Moves the frame number on between the first two events, which the last comparison relies on.
    Engine::Frame(1.0f / 60);
    Brevlo::OnGameFinished(true, 0, "3");
    Brevlo::OnGameStarted("4");
    Brevlo::OnGameFinished(false, 0, "4");
    // Read while the service is still configured, so each event has to be in the file as soon as
    // its call returns.
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    // parse throws on a malformed line, so each line must be a complete JSON value of its own.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "OnGameStarted");
    EXPECT_EQ(lines[0]["levelNumber"], "3");
    EXPECT_EQ(lines[0]["cohort"], "Timer");
    EXPECT_EQ(lines[1]["event"], "OnGameFinished");
    EXPECT_EQ(lines[1]["levelComplete"], true);
    EXPECT_EQ(lines[1]["score"], 0);
    EXPECT_EQ(lines[3]["levelComplete"], false);
    EXPECT_EQ(lines[3]["levelNumber"], "4");
    EXPECT_LT(lines[0]["frame"].get<int>(), lines[1]["frame"].get<int>());
    std::remove(file.c_str());
}

TEST_F(Services, SettingsFromTheEnvironment) {
    setenv("GIANTFALL_ADS", "simulated", 1);
    setenv("GIANTFALL_COHORT", "Less Ads", 1);
    setenv("GIANTFALL_VIDEO", "0", 1);
    setenv("GIANTFALL_VIDEO_SECONDS", "2.5", 1);
    setenv("GIANTFALL_INTERSTITIAL_SECONDS", "soon", 1);  // not a number: kept as it was
    // The environment is laid over these settings: the 4 s set here must survive, because the
    // variable for it does not hold a number.
    BrevloSettings base;
    base.interstitialSeconds = 4;
    BrevloSettings s = BrevloSettings::FromEnvironment(base);
    // Removed as soon as they are read, so that neither the ForRun calls below nor later tests
    // pick them up.
    for (const char* v : {"GIANTFALL_ADS", "GIANTFALL_COHORT", "GIANTFALL_VIDEO", "GIANTFALL_VIDEO_SECONDS",
                          "GIANTFALL_INTERSTITIAL_SECONDS"})
        unsetenv(v);
    EXPECT_EQ(s.provider, "simulated");
    EXPECT_EQ(s.cohort, "Less Ads");
    // The value "0" switches the video off.
    EXPECT_FALSE(s.videoAvailable);
    EXPECT_EQ(s.videoSeconds, 2.5f);
    EXPECT_EQ(s.interstitialSeconds, 4.0f);
    Brevlo::Configure(s);
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "Less Ads");
    EXPECT_FALSE(Brevlo::IsRewardedVideoAvailable());

    // The command line wins over the environment; analytics go to the save folder.
    setenv("GIANTFALL_COHORT", "Timer", 1);
    // Both ForRun calls come before the variable is removed, as they read it while they run. This
    // one names a cohort itself, and that beats the "Timer" in the environment.
    BrevloSettings run = BrevloSettings::ForRun("simulated", "Full Neck", "/save");
    BrevloSettings envOnly = BrevloSettings::ForRun("", "", "");
    unsetenv("GIANTFALL_COHORT");
    EXPECT_EQ(run.cohort, "Full Neck");
    EXPECT_EQ(run.provider, "simulated");
    EXPECT_EQ(run.analyticsFile, "/save/analytics.jsonl");
    // With no cohort named in the call, the one from the environment is used. The provider is set
    // in neither place and stays "none".
    EXPECT_EQ(envOnly.cohort, "Timer");
    EXPECT_EQ(envOnly.provider, "none");
}

}  // namespace

// The two providers behind the facade.
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/services/Brevlo.h"
#include "game/services/CohortPage.h"

namespace {

// No services at all: nothing shows, no video. The cohort is empty unless a test run
// names one. Callbacks still come back (in a later frame) so that flows waiting for them go on.
class NoneProvider : public BrevloProvider {
public:
    explicit NoneProvider(std::string cohort = "") : cohort_(std::move(cohort)) {}
    std::string GetPlayerCohort() override { return cohort_; }
    void SetInterstitialAdsDisplayConditions(int, int, int, int) override {}
    void ShowBanner(std::function<void()>) override {}
    void ShowInterstitial(std::function<void()> onComplete, bool, const std::string&) override {
        Brevlo::Defer(std::move(onComplete));
    }
    bool IsRewardedVideoAvailable() override { return false; }
    void ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string&) override {
        // Defer takes a function without arguments, so the false is bound in a wrapper. The null
        // check has to be here: Defer would see only the wrapper, and calling an empty
        // std::function throws.
        if (onComplete) Brevlo::Defer([cb = std::move(onComplete)] { cb(false); });
    }
    void OnGameStarted(const std::string&, const EventProperties&) override {}
    void OnGameFinished(bool, float, const std::string&, const EventProperties&) override {}
    void RequestGdprApplicability(std::function<void(bool)> callback) override {
        if (callback) Brevlo::Defer([cb = std::move(callback)] { cb(false); });
    }
    void ShowGDPRBanner() override {}
    void ShowGDPRSettings(std::function<void()> onSettingsClosed) override {
        Brevlo::Defer(std::move(onSettingsClosed));
    }
    void ShowCohortDebugMenu() override {}

private:
    std::string cohort_;
};

// Stands in for the publisher's SDK: ads that take real time, display conditions, a
// cohort from the settings, analytics as JSON lines.
class SimulatedProvider : public BrevloProvider {
public:
    // The session starts when the provider is made, and the delay before the first interstitial is
    // counted from then. The conditions come from the settings until the game sends its own.
    explicit SimulatedProvider(const BrevloSettings& s) : s_(s), sessionStart_(now()) {
        cond_ = {s.delayBeforeFirstInterstitial, s.delayBetweenInterstitials, s.maxGamesBetweenInterstitials,
                 s.delayBetweenRewardedAndInterstitial};
    }

    std::string GetPlayerCohort() override { return s_.cohort; }

    void SetInterstitialAdsDisplayConditions(int first, int between, int games, int afterRewarded) override {
        cond_ = {first, between, games, afterRewarded};
    }

    void ShowBanner(std::function<void()> onBannerDisplayed) override {
        if (!banner_) Brevlo::Event("banner shown");
        banner_ = true;
        Brevlo::Defer(std::move(onBannerDisplayed));
    }

    void ShowInterstitial(std::function<void()> onComplete, bool ignoreConditions, const std::string&) override {
        // An ad on screen refuses the request even with ignoreConditions, which only skips the
        // timing and game-count rules.
        std::string why = showing_ != BrevloOverlay::None ? "an ad is showing" : "";
        if (why.empty() && !ignoreConditions) why = refusal();
        if (!why.empty()) {
            Brevlo::Event("interstitial refused: " + why);
            // A refused request still completes in a later frame, so a game flow waiting for
            // onComplete goes on.
            Brevlo::Defer(std::move(onComplete));
            return;
        }
        Brevlo::Event("interstitial shown");
        begin(BrevloOverlay::Interstitial, s_.interstitialSeconds);
        lastInterstitial_ = now();
        anyInterstitial_ = true;
        gamesSinceInterstitial_ = 0;
        onInterstitial_ = std::move(onComplete);
    }

    bool IsRewardedVideoAvailable() override { return s_.videoAvailable && showing_ == BrevloOverlay::None; }

    void ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string&) override {
        if (!IsRewardedVideoAvailable()) {
            Brevlo::Event("rewarded video refused: none available");
            if (onComplete) Brevlo::Defer([cb = std::move(onComplete)] { cb(false); });
            return;
        }
        Brevlo::Event("rewarded video shown");
        begin(BrevloOverlay::RewardedVideo, s_.videoSeconds);
        onRewarded_ = std::move(onComplete);
    }

    void OnGameStarted(const std::string& level, const EventProperties& props) override {
        // Counts games started, not finished, since the last interstitial; refusal() compares the
        // count with cond_.games.
        ++gamesSinceInterstitial_;
        nlohmann::json j = {{"event", "OnGameStarted"}, {"levelNumber", level}};
        analytics(j, props);
    }

    void OnGameFinished(bool complete, float score, const std::string& level, const EventProperties& props) override {
        nlohmann::json j = {
            {"event", "OnGameFinished"}, {"levelComplete", complete}, {"score", score}, {"levelNumber", level}};
        analytics(j, props);
    }

    void RequestGdprApplicability(std::function<void(bool)> callback) override {
        if (callback) Brevlo::Defer([cb = std::move(callback), a = s_.gdprApplies] { cb(a); });
    }
    void ShowGDPRBanner() override {
        if (s_.gdprApplies) Brevlo::Event("consent banner shown");
    }
    void ShowGDPRSettings(std::function<void()> onSettingsClosed) override {
        Brevlo::Event("consent settings shown");
        Brevlo::Defer(std::move(onSettingsClosed));
    }
    void ShowCohortDebugMenu() override {
        if (OpenCohortPage()) Brevlo::Event("cohort menu shown (cohort \"" + s_.cohort + "\")");
    }
    // Changes only this provider's copy of the settings: later analytics lines carry the new
    // cohort, while Brevlo::settings() keeps the one it was configured with.
    void SetCohort(const std::string& cohort) override {
        s_.cohort = cohort;
        Brevlo::Event("cohort set to \"" + cohort + "\"");
    }

    void Tick() override {
        // Running out of time ends an ad as watched to the end; CloseAd is the early way out. The
        // 1e-6 keeps rounding from holding the ad for one more frame.
        if (showing_ != BrevloOverlay::None && now() + 1e-6 >= endsAt_) finish(true);
    }

    BrevloOverlay overlay() const override {
        BrevloOverlay o;
        o.kind = showing_;
        // The end time may already have passed when this is asked before the next Tick, hence the
        // floor at zero.
        o.secondsLeft = showing_ == BrevloOverlay::None ? 0 : (float)std::max(0.0, endsAt_ - now());
        o.totalSeconds = showing_ == BrevloOverlay::None ? 0 : length_;
        o.banner = banner_;
        return o;
    }

    // Counts as closed early whatever time is left, so a rewarded video ended this way earns
    // nothing.
    void CloseAd() override {
        if (showing_ != BrevloOverlay::None) finish(false);
    }

private:
    struct Conditions {
        int first, between, games, afterRewarded;
    };

    static double now() { return Time::realtimeSinceStartup; }

    // Gives the reason why an interstitial may not show now, or an empty string when it may. The
    // session delay applies until one has been shown, the gap and game-count rules after that, and
    // the rewarded-video rule in both cases.
    std::string refusal() {
        double t = now();
        if (t < sessionStart_) sessionStart_ = t;  // the clock was restarted under us
        if (!anyInterstitial_ && t - sessionStart_ < cond_.first) return "too early in the session";
        // With between at 60 and the last one shown at 100, a request at 130 is refused and one at
        // 160 passes this rule.
        if (anyInterstitial_ && t - lastInterstitial_ < cond_.between) return "too soon after the last one";
        // At most one interstitial every `games` games.
        if (anyInterstitial_ && cond_.games > 0 && gamesSinceInterstitial_ < cond_.games)
            return "too few games since the last one";
        // A negative setting, such as the default of -1, turns this rule off. With 20 and a video
        // that ended at 50, interstitials are refused until 70; a video closed early counts as
        // well.
        if (cond_.afterRewarded >= 0 && anyRewarded_ && t - lastRewarded_ < cond_.afterRewarded)
            return "too soon after a rewarded video";
        return "";
    }

    // Callers store the callback themselves. The end is kept as a point in real time, so the ad
    // needs no counting per frame and goes on while game time stands still.
    void begin(BrevloOverlay::Kind k, float seconds) {
        showing_ = k;
        length_ = seconds;
        endsAt_ = now() + seconds;
    }

    // Ends the ad on screen: watched to the end, or closed early.
    void finish(bool toEnd) {
        BrevloOverlay::Kind k = showing_;
        showing_ = BrevloOverlay::None;
        if (k == BrevloOverlay::Interstitial) {
            Brevlo::Event(std::string("interstitial ") + (toEnd ? "finished" : "closed"));
            if (onInterstitial_) onInterstitial_();
            onInterstitial_ = nullptr;
        } else if (k == BrevloOverlay::RewardedVideo) {
            bool earned = toEnd && s_.videoRewarded;
            lastRewarded_ = now();
            anyRewarded_ = true;
            Brevlo::Event(std::string("rewarded video ") + (toEnd ? "finished" : "closed") +
                          (earned ? ", reward earned" : ", no reward"));
            // The callback is taken out and its field emptied first, so a callback that shows the
            // next video can store a new one without it being wiped here. showing_ is already None
            // by then, so the ended video does not block that request.
            auto cb = std::move(onRewarded_);
            onRewarded_ = nullptr;
            if (cb) cb(earned);
        }
    }

    void analytics(nlohmann::json j, const EventProperties& props) {
        j["frame"] = Time::frameCount;
        j["realtime"] = Time::realtimeSinceStartup;
        j["cohort"] = s_.cohort;
        // Nested under their own key, so a property named "frame" or "cohort" cannot overwrite the
        // fields above.
        if (!props.empty()) j["eventProperties"] = props;
        if (s_.analyticsFile.empty()) return;
        // Opened anew for each event and in append mode: lines of earlier runs stay, and the new
        // line is flushed when the stream closes on return.
        std::ofstream out(s_.analyticsFile, std::ios::app);
        if (!out) {
            Log::Once("services: cannot append analytics to " + s_.analyticsFile);
            return;
        }
        // dump without an indent gives a single line, with line breaks inside strings escaped, so
        // each event stays one line of the file.
        out << j.dump() << '\n';
    }

    BrevloSettings s_;
    Conditions cond_{};
    double sessionStart_ = 0;
    // The interstitial time is taken when the ad appears, the rewarded one when the video ends,
    // and the waiting times in refusal() are measured from these.
    double lastInterstitial_ = 0, lastRewarded_ = 0;
    bool anyInterstitial_ = false, anyRewarded_ = false;
    int gamesSinceInterstitial_ = 0;
    bool banner_ = false;
    BrevloOverlay::Kind showing_ = BrevloOverlay::None;
    double endsAt_ = 0;
    float length_ = 0;
    std::function<void()> onInterstitial_;
    std::function<void(bool)> onRewarded_;
};

}  // namespace

std::unique_ptr<BrevloProvider> MakeNoneProvider(const std::string& cohort) {
    return std::make_unique<NoneProvider>(cohort);
}
std::unique_ptr<BrevloProvider> MakeSimulatedProvider(const BrevloSettings& s) {
    return std::make_unique<SimulatedProvider>(s);
}

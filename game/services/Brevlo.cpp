/*
 * Forwards the game's service calls to the current provider and keeps a text log of them. All
 * state sits in one FacadeState; P() fetches the provider, creating the none provider and
 * registering the frame hook when they are still lacking. Defer queues callbacks, and Tick, at the
 * start of a frame, lets the provider advance and then runs the queued ones that are due.
 * Configure picks the provider and, for the simulated one, makes the ad overlays mirror its state
 * and send their close button to CloseAd.
 */
#include "game/services/Brevlo.h"

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/core/time.h"
#include "engine/ui/ad_overlays.h"

namespace {

// Both limits have to be met: queued in frame 100 at time 10 with a delay of 0.5, fn waits for a
// frame after 100 and a time of 10.5.
struct Pending {
    uint64_t afterFrame;
    double dueTime;
    std::function<void()> fn;
};

struct FacadeState {
    BrevloSettings settings;
    std::unique_ptr<BrevloProvider> provider;
    std::vector<std::string> calls;
    std::vector<std::string> events;
    std::vector<Pending> pending;
    uint64_t lastFrame = 0;
    bool hooked = false;
};

FacadeState& F() {
    static FacadeState f;
    return f;
}

constexpr size_t kLogCap = 10000;

void push(std::vector<std::string>& log, std::string line) {
    // Dropping half at once keeps erasing rare: at 10000 lines the oldest 5000 go, and the new
    // line makes 5001.
    if (log.size() >= kLogCap) log.erase(log.begin(), log.begin() + kLogCap / 2);
    log.push_back(std::move(line));
}

BrevloProvider& P() {
    FacadeState& f = F();
    // The hook is registered once and hooked is never cleared, not even by Reset, because a second
    // hook would run Tick twice a frame.
    if (!f.hooked) {
        f.hooked = true;
        Engine::AddFrameBeginHook([] { Brevlo::Tick(); });
    }
    if (!f.provider) f.provider = MakeNoneProvider();
    return *f.provider;
}

void call(const std::string& line) { push(F().calls, line); }

// The screen shows what the simulated provider has up; its close button ends that ad.
void mirrorOverlays(bool on) {
    if (!on) {
        AdOverlays::SetSource(nullptr, nullptr);
        return;
    }
    AdOverlays::SetSource(
        [] {
            BrevloOverlay b = Brevlo::overlay();
            AdOverlayState st;
            st.kind = b.kind == BrevloOverlay::Interstitial    ? AdOverlayState::Interstitial
                      : b.kind == BrevloOverlay::RewardedVideo ? AdOverlayState::Rewarded
                                                               : AdOverlayState::None;
            st.banner = b.banner;
            st.secondsLeft = b.secondsLeft;
            st.totalSeconds = b.totalSeconds;
            return st;
        },
        [] { Brevlo::CloseAd(); });
}

// The engine's clock went back (Engine::Reset: a new run or test): callbacks of the old
// run would reach objects that are gone.
void dropIfClockRestarted() {
    FacadeState& f = F();
    if (Time::frameCount < f.lastFrame) f.pending.clear();
    f.lastFrame = Time::frameCount;
}

// out keeps its value when the variable is unset, empty or not one of the accepted lowercase
// words, so the caller's default stands.
bool envFlag(const char* name, bool& out) {
    const char* v = std::getenv(name);
    if (!v || !*v) return false;
    std::string s = v;
    if (s == "1" || s == "true" || s == "yes")
        out = true;
    else if (s == "0" || s == "false" || s == "no")
        out = false;
    else {
        Log::Warn(std::string("services: ") + name + "=" + s + " is not 0 or 1; ignored");
        return false;
    }
    return true;
}

void envSeconds(const char* name, float& out) {
    const char* v = std::getenv(name);
    if (!v || !*v) return;
    char* end = nullptr;
    float x = std::strtof(v, &end);
    // The end pointer must sit on the terminator, so "5s" is rejected as a whole and not read as
    // 5. Negative numbers are refused too.
    if (end && *end == 0 && x >= 0)
        out = x;
    else
        Log::Warn(std::string("services: ") + name + "=" + v + " is not a number of seconds; ignored");
}

}  // namespace

BrevloSettings BrevloSettings::FromEnvironment() { return FromEnvironment(BrevloSettings{}); }

BrevloSettings BrevloSettings::FromEnvironment(BrevloSettings s) {
    if (const char* v = std::getenv("GIANTFALL_ADS"); v && *v) s.provider = v;
    // Unlike the provider name, a cohort variable that is set but empty is accepted and clears the
    // cohort of the base settings.
    if (const char* v = std::getenv("GIANTFALL_COHORT"); v) s.cohort = v;
    envFlag("GIANTFALL_VIDEO", s.videoAvailable);
    envFlag("GIANTFALL_VIDEO_REWARD", s.videoRewarded);
    envFlag("GIANTFALL_GDPR", s.gdprApplies);
    envSeconds("GIANTFALL_VIDEO_SECONDS", s.videoSeconds);
    envSeconds("GIANTFALL_INTERSTITIAL_SECONDS", s.interstitialSeconds);
    return s;
}

// Later sources win: defaults, then environment, then command line. An empty argument leaves the
// earlier value, so the command line cannot clear a cohort that the environment has set.
BrevloSettings BrevloSettings::ForRun(const std::string& ads, const std::string& cohort, const std::string& saveDir) {
    BrevloSettings s = FromEnvironment();
    if (!ads.empty()) s.provider = ads;
    if (!cohort.empty()) s.cohort = cohort;
    if (!saveDir.empty()) s.analyticsFile = saveDir + "/analytics.jsonl";
    return s;
}

void Brevlo::Configure(const BrevloSettings& settings) {
    F().settings = settings;
    if (settings.provider == "simulated") {
        SetProvider(MakeSimulatedProvider(settings));
        mirrorOverlays(true);
    } else {
        mirrorOverlays(false);
        if (settings.provider != "none")
            Log::Warn("services: unknown ads provider \"" + settings.provider + "\"; using none");
        F().settings.provider = "none";
        SetProvider(MakeNoneProvider(settings.cohort));
    }
}

// Waiting callbacks are thrown away without running, as they were queued under the provider being
// replaced. The closing P() puts in the none provider if null was passed and makes sure the frame
// hook exists.
void Brevlo::SetProvider(std::unique_ptr<BrevloProvider> provider) {
    F().pending.clear();
    F().provider = std::move(provider);
    P();
}

const BrevloSettings& Brevlo::settings() { return F().settings; }

void Brevlo::Reset() {
    FacadeState& f = F();
    f.settings = BrevloSettings{};
    f.provider = MakeNoneProvider();
    mirrorOverlays(false);
    f.pending.clear();
    f.calls.clear();
    f.events.clear();
}

std::string Brevlo::GetPlayerCohort() {
    call("GetPlayerCohort");
    return P().GetPlayerCohort();
}

void Brevlo::SetInterstitialAdsDisplayConditions(int a, int b, int c, int d) {
    call("SetInterstitialAdsDisplayConditions " + std::to_string(a) + " " + std::to_string(b) + " " +
         std::to_string(c) + " " + std::to_string(d));
    P().SetInterstitialAdsDisplayConditions(a, b, c, d);
}

void Brevlo::ShowBanner(std::function<void()> onBannerDisplayed) {
    call("ShowBanner");
    P().ShowBanner(std::move(onBannerDisplayed));
}

void Brevlo::ShowInterstitial(std::function<void()> onComplete, bool ignoreConditions, const std::string& type) {
    call(std::string("ShowInterstitial") + (ignoreConditions ? " ignoreConditions" : "") +
         (type.empty() ? "" : " " + type));
    P().ShowInterstitial(std::move(onComplete), ignoreConditions, type);
}

bool Brevlo::IsRewardedVideoAvailable() {
    call("IsRewardedVideoAvailable");
    return P().IsRewardedVideoAvailable();
}

void Brevlo::ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& type) {
    call("ShowRewardedVideo" + (type.empty() ? std::string() : " " + type));
    P().ShowRewardedVideo(std::move(onComplete), type);
}

void Brevlo::OnGameStarted(const std::string& levelNumber, const EventProperties* props) {
    call("OnGameStarted " + levelNumber);
    P().OnGameStarted(levelNumber, props ? *props : EventProperties{});
}

void Brevlo::OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                            const EventProperties* props) {
    call(std::string("OnGameFinished ") + (levelComplete ? "true " : "false ") + NumberText(score) + " " + levelNumber);
    P().OnGameFinished(levelComplete, score, levelNumber, props ? *props : EventProperties{});
}

void Brevlo::RequestGdprApplicability(std::function<void(bool)> callback) {
    call("RequestGdprApplicability");
    P().RequestGdprApplicability(std::move(callback));
}

void Brevlo::ShowGDPRBanner() {
    call("ShowGDPRBanner");
    P().ShowGDPRBanner();
}

void Brevlo::ShowGDPRSettings(std::function<void()> onSettingsClosed) {
    call("ShowGDPRSettings");
    P().ShowGDPRSettings(std::move(onSettingsClosed));
}

void Brevlo::SetCohort(const std::string& cohort) {
    call("SetCohort " + cohort);
    P().SetCohort(cohort);
}

void Brevlo::ShowCohortDebugMenu() {
    call("ShowCohortDebugMenu");
    P().ShowCohortDebugMenu();
}

// These two skip the call log: overlay is polled every frame and would push the game's own calls
// out of the capped log.
BrevloOverlay Brevlo::overlay() { return P().overlay(); }
void Brevlo::CloseAd() { P().CloseAd(); }

const std::vector<std::string>& Brevlo::calls() { return F().calls; }
const std::vector<std::string>& Brevlo::events() { return F().events; }
int Brevlo::CallCount(const std::string& op) {
    int n = 0;
    // Matches the whole line or a prefix that ends at a space: "OnGameStarted 3" does not count
    // "OnGameStarted 30", while "OnGameFinished true" counts completed levels whatever the score.
    for (auto& c : F().calls)
        if (c == op || (c.size() > op.size() && c.compare(0, op.size(), op) == 0 && c[op.size()] == ' ')) ++n;
    return n;
}
void Brevlo::ClearLog() {
    F().calls.clear();
    F().events.clear();
}

void Brevlo::Defer(std::function<void()> fn, float realDelay) {
    P();
    if (!fn) return;
    // Must come before the push. If the last frame seen was 500 and a new run defers in frame 0,
    // the old entries go now and lastFrame becomes 0; otherwise the next Tick would notice the
    // jump back and drop the new callback as well.
    dropIfClockRestarted();
    F().pending.push_back({Time::frameCount, (double)Time::realtimeSinceStartup + realDelay, std::move(fn)});
}

void Brevlo::Event(const std::string& line) { push(F().events, line); }

void Brevlo::Tick() {
    FacadeState& f = F();
    dropIfClockRestarted();
    // The provider goes first, yet what it defers here carries the current frame number and so
    // waits for a later frame.
    if (f.provider) f.provider->Tick();
    if (f.pending.empty()) return;
    // Callbacks may defer more work: take the due ones out first, then run them.
    std::vector<std::function<void()>> due;
    auto& p = f.pending;
    for (size_t i = 0; i < p.size();) {
        // The small allowance keeps rounding from costing a frame. After an erase the index stays
        // put, since the next entry has moved into its place.
        if (Time::frameCount > p[i].afterFrame && Time::realtimeSinceStartup + 1e-6 >= p[i].dueTime) {
            due.push_back(std::move(p[i].fn));
            p.erase(p.begin() + (long)i);
        } else {
            ++i;
        }
    }
    // Runs in the order of deferral, not of due time. A callback that clears pending does not stop
    // the others already taken out.
    for (auto& fn : due) fn();
}

#pragma once
// The publisher's services (ads, analytics, A/B cohort, consent) behind one static facade.
// A provider does the work: "none" (the default: no ads, no video, and an empty cohort
// unless a test run names one) or "simulated" (ads with their display conditions, a
// cohort, analytics written as JSON lines). Callbacks always arrive on the main thread at the start of a later frame,
// as from a real SDK; a video's callback comes after the video has run in real time. Callbacks may outlive the
// component that asked: capture Ref<>s, never raw pointers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using EventProperties = std::map<std::string, std::string>;

struct BrevloSettings {
    std::string provider = "none";  // "none" or "simulated"
    std::string cohort;             // the cohort reported (by either provider)
    bool videoAvailable = true;     // a rewarded video can be shown (when none is playing)
    bool videoRewarded = true;      // a video watched to its end earns the reward
    float videoSeconds = 5.0f;
    float interstitialSeconds = 3.0f;
    bool gdprApplies = false;
    std::string analyticsFile;  // JSON lines; empty: no file
    // Interstitial display conditions until the game sets its own (seconds; games).
    int delayBeforeFirstInterstitial = 0;
    int delayBetweenInterstitials = 0;
    int maxGamesBetweenInterstitials = 0;
    int delayBetweenRewardedAndInterstitial = -1;

    // `base` overridden by GIANTFALL_ADS, GIANTFALL_COHORT, GIANTFALL_VIDEO (0/1),
    // GIANTFALL_VIDEO_REWARD (0/1), GIANTFALL_VIDEO_SECONDS, GIANTFALL_INTERSTITIAL_SECONDS,
    // GIANTFALL_GDPR (0/1). Unparsable values are ignored with one log line.
    static BrevloSettings FromEnvironment(BrevloSettings base);
    static BrevloSettings FromEnvironment();
    // A run's settings: the environment, then the command line's --ads and --cohort when
    // given (empty: not given), analytics in the save folder.
    static BrevloSettings ForRun(const std::string& adsOption, const std::string& cohortOption,
                                 const std::string& saveDir);
};

// What the ad overlay should show right now (the renderer polls this every frame).
struct BrevloOverlay {
    enum Kind { None, Interstitial, RewardedVideo } kind = None;
    float secondsLeft = 0;
    float totalSeconds = 0;
    bool banner = false;
};

class BrevloProvider {
public:
    virtual ~BrevloProvider() = default;
    virtual std::string GetPlayerCohort() = 0;
    virtual void SetInterstitialAdsDisplayConditions(int delayBeforeFirst, int delayBetween, int maxGamesBetween,
                                                     int delayAfterRewarded) = 0;
    virtual void ShowBanner(std::function<void()> onBannerDisplayed) = 0;
    virtual void ShowInterstitial(std::function<void()> onComplete, bool ignoreConditions,
                                  const std::string& interstitialType) = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& rewardedType) = 0;
    virtual void OnGameStarted(const std::string& levelNumber, const EventProperties& props) = 0;
    virtual void OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                                const EventProperties& props) = 0;
    virtual void RequestGdprApplicability(std::function<void(bool)> callback) = 0;
    virtual void ShowGDPRBanner() = 0;
    virtual void ShowGDPRSettings(std::function<void()> onSettingsClosed) = 0;
    virtual void ShowCohortDebugMenu() = 0;
    // Once per frame, before the scene's updates.
    virtual void Tick() {}
    virtual BrevloOverlay overlay() const { return {}; }
    // The developer cohort menu's choice (the simulated provider's page sets it).
    virtual void SetCohort(const std::string& /*cohort*/) {}
    virtual void CloseAd() {}
};

class Brevlo {
public:
    // Picks and sets up the provider; keeps the call log. The simulated provider's ads
    // appear through the screen's ad overlays, whose close button reaches CloseAd.
    static void Configure(const BrevloSettings& settings);
    static void SetProvider(std::unique_ptr<BrevloProvider> provider);
    static const BrevloSettings& settings();
    // Back to the "none" provider with default settings; call log and pending callbacks cleared.
    static void Reset();

    // The operations the game calls.
    static std::string GetPlayerCohort();
    static void SetInterstitialAdsDisplayConditions(int delayInSecondsBeforeFirstInterstitialAd,
                                                    int delayInSecondsBetweenInterstitialAds,
                                                    int maxGamesBetweenInterstitialAds,
                                                    int delayInSecondsBetweenRewardedVideoAndInterstitial);
    static void ShowBanner(std::function<void()> onBannerDisplayed = nullptr);
    static void ShowInterstitial(std::function<void()> onComplete = nullptr, bool ignoreConditions = false,
                                 const std::string& interstitialType = "");
    static bool IsRewardedVideoAvailable();
    static void ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& rewardedType = "");
    static void OnGameStarted(const std::string& levelNumber, const EventProperties* eventProperties = nullptr);
    static void OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                               const EventProperties* eventProperties = nullptr);
    static void RequestGdprApplicability(std::function<void(bool)> callback);
    static void ShowGDPRBanner();
    static void ShowGDPRSettings(std::function<void()> onSettingsClosed = nullptr);
    static void ShowCohortDebugMenu();
    // What the cohort menu picks: the cohort the provider reports from then on.
    static void SetCohort(const std::string& cohort);

    // The overlay side: what shows now, and its close button (a video closed early earns nothing).
    static BrevloOverlay overlay();
    static void CloseAd();

    // Every facade call as one line ("OnGameStarted 3", "ShowInterstitial"), oldest first,
    // and what the provider did ("interstitial shown", "interstitial refused: ...").
    static const std::vector<std::string>& calls();
    static const std::vector<std::string>& events();
    static int CallCount(const std::string& operation);
    static void ClearLog();

    // Providers hand their callbacks here: run at the start of a frame after this one,
    // and not before `realDelay` seconds of real time have passed.
    static void Defer(std::function<void()> fn, float realDelay = 0);
    static void Event(const std::string& line);
    // Runs due callbacks and ticks the provider; the engine calls it at each frame start.
    static void Tick();
};

std::unique_ptr<BrevloProvider> MakeNoneProvider(const std::string& cohort = "");
std::unique_ptr<BrevloProvider> MakeSimulatedProvider(const BrevloSettings& settings);

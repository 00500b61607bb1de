#pragma once
// The simulated publisher's ads on screen (drawn through the UI facility's overlay passes): a banner strip along the
// bottom, a full-screen interstitial with a close button, and a rewarded video with a countdown and a close button
// (closing before the countdown ends reports "not watched"). Drawn over every canvas, they tick in real time (they run
// at time scale 0) and survive scene loads. While a full-screen ad is up, scene buttons take no presses.
//
// Two ways to drive them:
//  * own state:  AdOverlays::ShowRewarded(5, [](bool watched) { ... });
//  * mirror a provider that keeps its own timing: AdOverlays::SetSource(poll, onClose) —
//    the overlays draw what `poll` says each frame and report the close button to `onClose`.
#include <functional>

struct UIRect;

struct AdOverlayState {
    enum Kind { None, Interstitial, Rewarded } kind = None;
    bool banner = false;
    float secondsLeft = 0;   // rewarded: countdown; interstitial: until it closes by itself (0: never)
    float totalSeconds = 0;  // rewarded: the video's length, for the progress bar
};

class AdOverlays {
public:
    static void ShowBanner();
    static void HideBanner();
    // A full-screen ad closes with its button (or by itself after `autoCloseSeconds` > 0);
    // `onClosed` runs once. A call while another full-screen ad is up replaces it, and the
    // replaced one reports as closed (not watched).
    static void ShowInterstitial(std::function<void()> onClosed = nullptr, float autoCloseSeconds = 0);
    // The countdown runs `seconds` of real time; closing then reports watched = true.
    // With `autoClose`, a finished video closes itself a moment later.
    static void ShowRewarded(float seconds, std::function<void(bool watched)> onClosed, bool autoClose = true);
    // Presses the close button of the full-screen ad, as a tap on it would.
    static void Close();

    static AdOverlayState state();
    static bool fullScreen() { return state().kind != AdOverlayState::None; }

    // Mirror mode (see above); pass nullptr to return to own state.
    static void SetSource(std::function<AdOverlayState()> poll, std::function<void()> onClose);

    // Screen-pixel rectangles of the current layout (tests, the autoplay bot).
    static UIRect closeButtonRect();
    static UIRect bannerRect();

    // Their frame hook (Tick), their pass over the UI's draw list and the press blocker;
    // InstallGame calls it once.
    static void Install();
    // Advances the countdowns and handles the pointer; a frame hook, call directly only in
    // tests that drive time by hand.
    static void Tick(float realSeconds);
    // Hides everything and forgets callbacks and the source (tests).
    static void Reset();
};

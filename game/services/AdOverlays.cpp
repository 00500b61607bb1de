/*
 * Draws pretend ads over the UI and runs their countdowns, close button and callbacks. One static
 * State holds either the ad started through the Show calls or a poll function, which takes
 * precedence. At the start of a frame Tick moves the own ad's countdown and then reads the
 * pointer; draw paints whatever state() returns. An own ad that closes goes through finishOwn,
 * which clears the state and runs the stored callback, while the closing of a polled ad is only
 * reported to onClose.
 */
#include "game/services/AdOverlays.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"

namespace {
struct Own {
    AdOverlayState st;
    std::function<void()> onInterstitial;
    std::function<void(bool)> onRewarded;
    bool autoClose = true;
    float doneFor = 0;  // seconds since a rewarded countdown ended
};
struct State {
    Own own;
    std::function<AdOverlayState()> poll;
    std::function<void()> onClose;
    bool pressingClose = false;
    float clock = 0;  // real seconds, for the banner's little animation
};
State& S() {
    static State s;
    return s;
}

// Layouts are written for a 720 by 1280 screen and scaled by the tighter side, so they fit both
// ways: at 1080 by 2400 the ratios are 1.5 and 1.875, and 1.5 is used.
float unit() { return std::min(Screen::width / 720.0f, Screen::height / 1280.0f); }

// Ends the own ad. The kind is cleared and the callback moved out of the state before it runs, so
// a callback may start another ad without finishOwn wiping it afterwards. The banner flag is left
// alone, so a banner shows again once the full-screen ad is gone.
void finishOwn(bool watched) {
    Own& o = S().own;
    AdOverlayState::Kind k = o.st.kind;
    o.st.kind = AdOverlayState::None;
    o.st.secondsLeft = o.st.totalSeconds = 0;
    o.doneFor = 0;
    if (k == AdOverlayState::Interstitial) {
        auto cb = std::move(o.onInterstitial);
        o.onInterstitial = nullptr;
        if (cb) cb();
    } else if (k == AdOverlayState::Rewarded) {
        auto cb = std::move(o.onRewarded);
        o.onRewarded = nullptr;
        if (cb) cb(watched);
    }
}

void draw(UIBuilder& b);

// Pictures load on first use and the static cache keeps owning them, so callers get a plain
// pointer they must not free. A new picture needs an entry in names, larger arrays and a larger
// loop bound; names not in the table give null.
const Sprite* sprite(const char* name) {
    static std::shared_ptr<Sprite> cache[8];
    static const char* names[8] = {"white", "panel", "cross", "circle", "play", "bar", "video", "star"};
    for (int i = 0; i < 8; ++i)
        if (std::string(names[i]) == name) {
            if (!cache[i]) cache[i] = UISprites::Get(name);
            return cache[i].get();
        }
    return nullptr;
}

void quad(UIBuilder& b, const char* name, const UIRect& r, const Color& c) {
    const Sprite* s = sprite(name);
    b.Rect(s->texture.get(), r.x, r.y, r.xMax(), r.yMax(), s->u0, s->v0, s->u1, s->v1, c);
}

void panel(UIBuilder& b, const UIRect& r, const Color& c, float radius) {
    // A nine-slice of the rounded panel picture, corners `radius` pixels wide.
    const Sprite* s = sprite("panel");
    Vector4 bd = SpriteBorder(s);
    float W = (float)s->texture->width, H = (float)s->texture->height;
    // Corners shrink on small rectangles: a bar 16 high with radius 8 keeps 8, but when it is
    // filled only 4 wide it gets 2. Strips left without width or height are skipped below.
    float k = std::min(radius, std::min(r.width, r.height) * 0.5f);
    float xs[4] = {r.x, r.x + k, r.xMax() - k, r.xMax()}, ys[4] = {r.y, r.y + k, r.yMax() - k, r.yMax()};
    float us[4] = {s->u0, s->u0 + bd.x / W, s->u1 - bd.z / W, s->u1};
    float vs[4] = {s->v0, s->v0 + bd.y / H, s->v1 - bd.w / H, s->v1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                b.Rect(s->texture.get(), xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c);
}

void draw(UIBuilder& b) {
    AdOverlayState st = AdOverlays::state();
    if (!st.banner && st.kind == AdOverlayState::None) return;
    b.SetTransform(Matrix4x4::identity());
    b.SetOffset({});
    b.SetColorOverride(nullptr);
    float u = unit(), w = (float)Screen::width, h = (float)Screen::height;
    if (st.banner && st.kind == AdOverlayState::None) {
        UIRect r = AdOverlays::bannerRect();
        quad(b, "white", r, Color(0.1f, 0.11f, 0.15f, 0.96f));
        quad(b, "white", {r.x, r.yMax() - 2 * u, r.width, 2 * u}, Color(1, 0.8f, 0.2f, 1));
        UIRect tag{r.x + 16 * u, r.y + (r.height - 40 * u) * 0.5f, 64 * u, 40 * u};
        panel(b, tag, Color(1, 0.8f, 0.2f, 1), 10 * u);
        UIDrawText(b, "AD", tag, 24 * u, Color(0.1f, 0.11f, 0.15f, 1), TextAnchor::MiddleCenter);
        UIDrawText(b, "Simulated banner", {tag.xMax() + 16 * u, r.y, r.width - tag.width - 48 * u, r.height}, 28 * u,
                   Color(1, 1, 1, 0.9f), TextAnchor::MiddleLeft);
    }
    if (st.kind == AdOverlayState::None) return;
    quad(b, "white", {0, 0, w, h}, Color(0.07f, 0.08f, 0.12f, 0.97f));
    UIRect card{w * 0.5f - 300 * u, h * 0.5f - 240 * u, 600 * u, 480 * u};
    bool rewarded = st.kind == AdOverlayState::Rewarded;
    panel(b, card, rewarded ? Color(0.16f, 0.42f, 0.95f, 1) : Color(0.95f, 0.45f, 0.2f, 1), 36 * u);
    UIDrawText(b, rewarded ? "Rewarded video" : "Interstitial ad", {card.x, card.yMax() - 120 * u, card.width, 90 * u},
               48 * u, Color::white(), TextAnchor::MiddleCenter);
    UIDrawText(b, "simulated", {card.x, card.yMax() - 170 * u, card.width, 50 * u}, 28 * u, Color(1, 1, 1, 0.7f),
               TextAnchor::MiddleCenter);
    if (rewarded) {
        bool done = st.secondsLeft <= 0;
        const Sprite* s = sprite(done ? "star" : "play");
        float icon = 120 * u;
        UIRect ir{w * 0.5f - icon * 0.5f, card.y + 150 * u, icon, icon};
        b.Rect(s->texture.get(), ir.x, ir.y, ir.xMax(), ir.yMax(), s->u0, s->v0, s->u1, s->v1, Color(1, 1, 1, 0.95f));
        // Rounds up, so 4.2 seconds left shows 5 and the last second shows 1. Taking off 1e-4
        // first keeps a tiny float excess, such as 3.00005, from showing 4.
        std::string label = done ? "Reward earned!" : std::to_string((int)std::ceil(st.secondsLeft - 1e-4f));
        UIDrawText(b, label, {card.x, card.y + 60 * u, card.width, 80 * u}, done ? 40 * u : 64 * u, Color::white(),
                   TextAnchor::MiddleCenter);
        // With 2 of 5 seconds left the bar is 0.6 full. A video of zero length counts as full,
        // which also avoids dividing by zero.
        float frac = st.totalSeconds > 0 ? Mathf::Clamp01(1 - st.secondsLeft / st.totalSeconds) : 1;
        UIRect bar{card.x + 40 * u, card.y + 30 * u, card.width - 80 * u, 16 * u};
        panel(b, bar, Color(0, 0, 0, 0.35f), 8 * u);
        if (frac > 0) panel(b, {bar.x, bar.y, bar.width * frac, bar.height}, Color(1, 0.85f, 0.25f, 1), 8 * u);
    } else {
        UIDrawText(b, "Tap the cross to close", {card.x, card.y + 60 * u, card.width, 120 * u}, 32 * u,
                   Color(1, 1, 1, 0.85f), TextAnchor::MiddleCenter);
    }
    UIRect cr = AdOverlays::closeButtonRect();
    quad(b, "circle", cr, Color(1, 1, 1, S().pressingClose ? 0.7f : 0.95f));
    float inset = cr.width * 0.28f;
    quad(b, "cross", {cr.x + inset, cr.y + inset, cr.width - 2 * inset, cr.height - 2 * inset},
         Color(0.1f, 0.11f, 0.15f, 1));
}
}  // namespace

// A poll function hides the own state completely. fullScreen, draw and Tick all come through here,
// so it is called several times a frame and should only read.
AdOverlayState AdOverlays::state() {
    if (S().poll) return S().poll();
    return S().own.st;
}

void AdOverlays::ShowBanner() { S().own.st.banner = true; }
void AdOverlays::HideBanner() { S().own.st.banner = false; }

void AdOverlays::ShowInterstitial(std::function<void()> onClosed, float autoCloseSeconds) {
    // The old ad has to finish first, because finishOwn clears the very fields that are filled in
    // below.
    if (S().own.st.kind != AdOverlayState::None) finishOwn(false);
    Own& o = S().own;
    o.st.kind = AdOverlayState::Interstitial;
    o.st.secondsLeft = std::max(0.0f, autoCloseSeconds);
    o.st.totalSeconds = o.st.secondsLeft;
    o.onInterstitial = std::move(onClosed);
}

void AdOverlays::ShowRewarded(float seconds, std::function<void(bool)> onClosed, bool autoClose) {
    if (S().own.st.kind != AdOverlayState::None) finishOwn(false);
    Own& o = S().own;
    o.st.kind = AdOverlayState::Rewarded;
    o.st.secondsLeft = o.st.totalSeconds = std::max(0.0f, seconds);
    o.onRewarded = std::move(onClosed);
    o.autoClose = autoClose;
    o.doneFor = 0;
}

void AdOverlays::Close() {
    if (S().poll) {
        if (S().onClose) S().onClose();
        return;
    }
    Own& o = S().own;
    if (o.st.kind == AdOverlayState::None) return;
    // Watched is reported only when the countdown has run out: a rewarded video closed with 0.4
    // seconds left gives false.
    finishOwn(o.st.kind == AdOverlayState::Rewarded && o.st.secondsLeft <= 0);
}

void AdOverlays::SetSource(std::function<AdOverlayState()> poll, std::function<void()> onClose) {
    S().poll = std::move(poll);
    S().onClose = std::move(onClose);
}

// Sits in the top right corner, as y grows upwards. At 1080 by 1920 the unit is 1.5, so the button
// is 132 wide with a margin of 42 and starts at x 906, y 1746.
UIRect AdOverlays::closeButtonRect() {
    float u = unit(), size = 88 * u, margin = 28 * u;
    return {Screen::width - margin - size, Screen::height - margin - size, size, size};
}

UIRect AdOverlays::bannerRect() {
    float u = unit();
    return {0, 0, (float)Screen::width, 100 * u};
}

void AdOverlays::Tick(float dt) {
    State& s = S();
    s.clock += dt;
    if (!s.poll) {
        Own& o = s.own;
        // A total of zero marks an interstitial without a time limit, which never closes by
        // itself.
        if (o.st.kind == AdOverlayState::Interstitial && o.st.totalSeconds > 0) {
            o.st.secondsLeft = std::max(0.0f, o.st.secondsLeft - dt);
            if (o.st.secondsLeft <= 0) finishOwn(false);
        } else if (o.st.kind == AdOverlayState::Rewarded) {
            // The tick that brings the countdown to zero does not yet count towards doneFor. At
            // 0.25 seconds a tick, a finished video stays up until the third tick after that one,
            // then closes as watched.
            if (o.st.secondsLeft > 0)
                o.st.secondsLeft = std::max(0.0f, o.st.secondsLeft - dt);
            else if (o.autoClose && (o.doneFor += dt) >= 0.75f)
                finishOwn(true);
        }
    }
    // Checked after the countdowns: if the ad has just timed out and nothing replaced it, the
    // pointer is ignored and a press begun on it is forgotten.
    if (!fullScreen()) {
        s.pressingClose = false;
        return;
    }
    Vector3 m = Input::mousePosition();
    Vector2 p{m.x, m.y};
    UIRect cr = closeButtonRect();
    // A tap counts only if it starts and ends on the button. Down is handled before up, so a quick
    // tap with both in one frame still works.
    if (Input::GetMouseButtonDown(0)) s.pressingClose = cr.Contains(p);
    if (Input::GetMouseButtonUp(0)) {
        bool hit = s.pressingClose && cr.Contains(p);
        s.pressingClose = false;
        if (hit) Close();
    }
}

void AdOverlays::Install() {
    // After the input facility's frame hook (AppInit installs the game after the engine), so
    // a tap is this frame's when the overlays look at it.
    Engine::AddFrameBeginHook([] { AdOverlays::Tick(Time::unscaledDeltaTime); });
    UI::AddOverlayPass(draw);
    UI::SetInputBlocker([] { return AdOverlays::fullScreen(); });
}

// Callbacks are dropped here without being run, and what Install registered stays registered.
void AdOverlays::Reset() {
    State& s = S();
    s.own = Own();
    s.poll = nullptr;
    s.onClose = nullptr;
    s.pressingClose = false;
}

/*
 * Draws a card over the whole screen and tells which of its buttons a press hits. One static State
 * holds the kind of card and its line; showing or hiding only changes that state, and the overlay
 * pass reads it each time it draws. Drawing and hit testing both take their rectangles from
 * buttons(), so what is seen and what can be pressed stay in step.
 */
#include "engine/platform/notice_screen.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"

namespace {
enum class Kind { None, Error, Pause };
struct State {
    Kind kind = Kind::None;
    std::string line;
    bool installed = false;
};
State& S() {
    static State s;
    return s;
}

struct NoticeButton {
    const char* label;
    NoticeScreen::Action action;
    UIRect rect;
};

// Laid out on the 720x1280 portrait reference, scaled to the screen.
float unit() { return std::min(Screen::width / 720.0f, Screen::height / 1280.0f); }

// Centred, with y growing upwards: at 720x1280 the unit is 1 and the card spans x 60 to 660 and y
// 380 to 900.
UIRect card() {
    float u = unit(), w = 600 * u, h = 520 * u;
    return {Screen::width * 0.5f - w * 0.5f, Screen::height * 0.5f - h * 0.5f, w, h};
}

// Empty while no notice is up, so Press and ButtonRect need no check of their own. At 720x1280
// Resume spans x 100 to 340 and Quit 380 to 620.
std::vector<NoticeButton> buttons() {
    std::vector<NoticeButton> out;
    const UIRect c = card();
    float u = unit(), bw = 240 * u, bh = 96 * u, y = c.y + 48 * u;
    if (S().kind == Kind::Error) {
        out.push_back({"Quit", NoticeScreen::Action::Quit, {c.center().x - bw * 0.5f, y, bw, bh}});
    } else if (S().kind == Kind::Pause) {
        out.push_back({"Resume", NoticeScreen::Action::Resume, {c.x + 40 * u, y, bw, bh}});
        out.push_back({"Quit", NoticeScreen::Action::Quit, {c.xMax() - 40 * u - bw, y, bw, bh}});
    }
    return out;
}

void quad(UIBuilder& b, const UIRect& r, const Color& c) {
    // Fetched at the first draw and kept from then on, so the sprite must be available by then.
    static std::shared_ptr<Sprite> white = UISprites::Get("white");
    b.Rect(white->texture.get(), r.x, r.y, r.xMax(), r.yMax(), white->u0, white->v0, white->u1, white->v1, c);
}

void draw(UIBuilder& b) {
    const State& s = S();
    if (s.kind == Kind::None) return;
    // The builder may still carry a transform, offset or colour override from earlier drawing.
    b.SetTransform(Matrix4x4::identity());
    b.SetOffset({});
    b.SetColorOverride(nullptr);
    const float u = unit();
    quad(b, {0, 0, (float)Screen::width, (float)Screen::height}, Color(0.04f, 0.05f, 0.09f, 0.82f));
    const UIRect c = card();
    // The border is a larger quad drawn first; the card then covers all but 3 units on each side.
    quad(b, {c.x - 3 * u, c.y - 3 * u, c.width + 6 * u, c.height + 6 * u}, Color(0.95f, 0.64f, 0.23f, 1));
    quad(b, c, Color(0.12f, 0.14f, 0.22f, 1));
    const bool error = s.kind == Kind::Error;
    UIDrawText(b, error ? "Giantfall cannot start" : "Paused", {c.x, c.yMax() - 130 * u, c.width, 90 * u},
               error ? 40 * u : 56 * u, Color::white(), TextAnchor::MiddleCenter, false);
    std::string body = error ? s.line : "Escape again quits";
    // An empty line has no first character to raise, and toupper needs an unsigned char value.
    if (!body.empty()) body[0] = (char)std::toupper((unsigned char)body[0]);
    UIDrawText(b, body, {c.x + 40 * u, c.y + 170 * u, c.width - 80 * u, c.height - 310 * u}, 28 * u,
               Color(1, 1, 1, 0.85f), TextAnchor::MiddleCenter, false);
    for (const NoticeButton& bt : buttons()) {
        const bool quit = bt.action == NoticeScreen::Action::Quit;
        quad(b, bt.rect, quit ? Color(0.86f, 0.3f, 0.25f, 1) : Color(0.25f, 0.62f, 0.35f, 1));
        UIDrawText(b, bt.label, bt.rect, 36 * u, Color::white(), TextAnchor::MiddleCenter, false);
    }
}

void show(Kind k, const std::string& line) {
    State& s = S();
    // The pass is added once and stays; Hide makes it return early instead of removing it.
    if (!s.installed) {
        s.installed = true;
        UI::AddOverlayPass(draw);
    }
    s.kind = k;
    s.line = line;
}
}  // namespace

void NoticeScreen::ShowError(const std::string& line) { show(Kind::Error, line); }
void NoticeScreen::ShowPause() { show(Kind::Pause, ""); }
void NoticeScreen::Hide() { S().kind = Kind::None; }
bool NoticeScreen::shown() { return S().kind != Kind::None; }
bool NoticeScreen::paused() { return S().kind == Kind::Pause; }

NoticeScreen::Action NoticeScreen::Press(float x, float y) {
    for (const NoticeButton& bt : buttons())
        if (bt.rect.Contains({x, y})) return bt.action;
    return Action::None;
}

UIRect NoticeScreen::ButtonRect(Action a) {
    for (const NoticeButton& bt : buttons())
        if (bt.action == a) return bt.rect;
    return {};
}

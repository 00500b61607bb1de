/*
 * Draws a warning strip over the UI while PlayerPrefs reports trouble. Install registers draw as
 * an overlay pass once, and draw asks for the trouble afresh on every call, so the strip needs no
 * show or hide.
 */
#include "app/save_notice.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"

namespace {
bool g_installed = false;

void quad(UIBuilder& b, const UIRect& r, const Color& c) {
    // Looked up on the first draw and held from then on.
    static std::shared_ptr<Sprite> white = UISprites::Get("white");
    b.Rect(white->texture.get(), r.x, r.y, r.xMax(), r.yMax(), white->u0, white->v0, white->u1, white->v1, c);
}

void draw(UIBuilder& b) {
    if (PlayerPrefs::Trouble().empty()) return;
    // Clears whatever state earlier UI drawing left in the builder, which would shift or tint the
    // strip.
    b.SetTransform(Matrix4x4::identity());
    b.SetOffset({});
    b.SetColorOverride(nullptr);
    // On the 720x1280 portrait reference, scaled to the screen; below the HUD's top row.
    const float u = std::min(Screen::width / 720.0f, Screen::height / 1280.0f);
    const float w = std::min(Screen::width - 24 * u, 680 * u), h = 84 * u;
    const UIRect strip{Screen::width * 0.5f - w * 0.5f, Screen::height - 150 * u - h, w, h};
    // Drawn first and 3 units larger on each side, so its rim frames the strip.
    quad(b, {strip.x - 3 * u, strip.y - 3 * u, strip.width + 6 * u, strip.height + 6 * u},
         Color(0.95f, 0.64f, 0.23f, 1));
    quad(b, strip, Color(0.12f, 0.14f, 0.22f, 0.94f));
    UIDrawText(b, "Progress cannot be saved right now", {strip.x, strip.y + 40 * u, strip.width, 40 * u}, 28 * u,
               Color::white(), TextAnchor::MiddleCenter, false);
    UIDrawText(b, "It is kept and saved as soon as space or access returns",
               {strip.x, strip.y + 6 * u, strip.width, 34 * u}, 22 * u, Color(1, 1, 1, 0.8f), TextAnchor::MiddleCenter,
               false);
}
}  // namespace

void SaveNotice::Install() {
    if (g_installed) return;
    g_installed = true;
    UI::AddOverlayPass(draw);
}

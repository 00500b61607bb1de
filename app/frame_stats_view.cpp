/*
 * Draws a table of frame-time figures over the UI and switches it on and off. The first Toggle
 * registers draw as an overlay pass; from then on the pass stays registered and g_shown decides
 * whether it paints. Each painted frame asks FrameTimes for a new summary, so no figures are kept
 * here.
 */
#include "app/frame_stats_view.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame_times.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"

namespace {
bool g_installed = false, g_shown = false;

void draw(UIBuilder& b) {
    if (!g_shown) return;
    b.SetTransform(Matrix4x4::identity());
    b.SetOffset({});
    b.SetColorOverride(nullptr);
    // Sizes are meant for a 720x1280 screen and follow the tighter axis: at 540x960 u is 0.75 and
    // a line is 22.5 pixels.
    const float u = std::min(Screen::width / 720.0f, Screen::height / 1280.0f);
    const float line = 30 * u, pad = 12 * u, nameW = 170 * u, colW = 90 * u, w = 2 * pad + nameW + 4 * colW;
    const FrameTimes::Figures f = FrameTimes::Summarise(300);
    // Two lines beyond kParts: the header, and one more because the row loop runs from 0 to kParts
    // inclusive.
    const float h = pad * 2 + line * (2 + FrameTimes::kParts), left = 8 * u, top = (float)Screen::height - 8 * u;
    static std::shared_ptr<Sprite> white = UISprites::Get("white");
    b.Rect(white->texture.get(), left, top - h, left + w, top, white->u0, white->v0, white->u1, white->v1,
           Color(0, 0, 0, 0.7f));
    const Color head(1, 0.85f, 0.4f, 1);
    auto cell = [&](const std::string& text, int row, int col, const Color& c) {
        const float x = col == 0 ? left + pad : left + pad + nameW + colW * (float)(col - 1);
        UIDrawText(b, text, {x, top - pad - line * (float)(row + 1), col == 0 ? nameW : colW, line}, 22 * u, c,
                   col == 0 ? TextAnchor::MiddleLeft : TextAnchor::MiddleRight, false);
    };
    const char* cols[] = {"median", "p95", "p99", "worst"};
    cell("ms, " + std::to_string(f.frames) + " fr", 0, 0, head);
    for (int c = 0; c < 4; ++c) cell(cols[c], 0, c + 1, head);
    for (int r = 0; r <= FrameTimes::kParts; ++r) {
        cell(FrameTimes::RowName(r), r + 1, 0, Color::white());
        const FrameTimes::Figures::Row& x = f.rows[r];
        const double v[] = {x.median, x.p95, x.p99, x.worst};
        for (int c = 0; c < 4; ++c) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.2f", v[c]);
            cell(buf, r + 1, c + 1, Color::white());
        }
    }
}
}  // namespace

void FrameStatsView::Toggle() {
    if (!g_installed) {
        g_installed = true;
        UI::AddOverlayPass(draw);
    }
    g_shown = !g_shown;
    // Hiding the overlay leaves the measuring on.
    if (g_shown) FrameTimes::SetEnabled(true);
}

bool FrameStatsView::shown() { return g_shown; }

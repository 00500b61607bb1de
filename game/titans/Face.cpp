/*
 * Paints titan faces in code as pairs of living and dead sprites, and picks a hair style among
 * child objects. Face::Awake works out the style from its parents and asks Drawn, which paints a
 * style through Draw and Canvas on first request and then serves it from a static cache. Faces of
 * the same style therefore share their sprites, and changing one sprite changes it for all of
 * them. Haircut works independently of this.
 */
#include "game/titans/Face.h"

#include <cmath>

#include "engine/assets/fields.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/render/image.h"
#include "engine/render/renderers.h"
#include "game/titans/Footprint.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(Face) {
    GF_COMPONENT(Face);
    GF_FIELDS(Face, faces);
    GF_COMPONENT(Haircut);
}

namespace {
// A small painter working in pixel units. Shapes overwrite what is beneath them without blending,
// so the order of calls decides what stays visible.
struct Canvas {
    Image2D img{64, 64};
    void Put(int x, int y, Color c) {
        // Pixels off the canvas are dropped, so a shape may overhang the edge.
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
        uint8_t* p = img.at(x, y);
        // Components run from 0 to 1 and the cast truncates: 0.98 * 255 = 249.9 is stored as 249.
        p[0] = (uint8_t)(c.r * 255);
        p[1] = (uint8_t)(c.g * 255);
        p[2] = (uint8_t)(c.b * 255);
        p[3] = (uint8_t)(c.a * 255);
    }
    void Ellipse(float cx, float cy, float rx, float ry, Color c) {
        const PixelSpan xs = PixelsAround(cx, rx, 64), ys = PixelsAround(cy, ry, 64);
        for (int y = ys.lo; y <= ys.hi; ++y)
            for (int x = xs.lo; x <= xs.hi; ++x) {
                // Tests the pixel's centre, scaled by the radii. With cx 32 and rx 9, column 40
                // gives 8.5 / 9 = 0.94 and can be inside, while column 41 gives 1.06 and cannot.
                // Radii must not be zero.
                float u = ((float)x + 0.5f - cx) / rx, v = ((float)y + 0.5f - cy) / ry;
                if (u * u + v * v <= 1) Put(x, y, c);
            }
    }
    // A thick line from (x0, y0) to (x1, y1).
    void Line(float x0, float y0, float x1, float y1, float w, Color c) {
        // The box to scan reaches half the length plus half the width from the middle: x from 22
        // to 42 at width 2 is centre 32, reach 11.
        const PixelSpan xs = PixelsAround((x0 + x1) / 2, std::fabs(x1 - x0) / 2 + w / 2, 64);
        const PixelSpan ys = PixelsAround((y0 + y1) / 2, std::fabs(y1 - y0) / 2 + w / 2, 64);
        for (int y = ys.lo; y <= ys.hi; ++y)
            for (int x = xs.lo; x <= xs.hi; ++x) {
                float px = (float)x + 0.5f, py = (float)y + 0.5f;
                float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
                // The nearest point on the segment, as a fraction of its length. Clamping to 0..1
                // gives round ends, and a line of zero length becomes a dot instead of dividing by
                // zero.
                float t = len2 > 0 ? std::fmax(0.f, std::fmin(1.f, ((px - x0) * dx + (py - y0) * dy) / len2)) : 0;
                float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                if (ex * ex + ey * ey <= w * w / 4) Put(x, y, c);
            }
    }
};

std::shared_ptr<Sprite> Draw(int style, bool dead) {
    Canvas cv;
    const Color white{0.98f, 0.97f, 0.92f, 1}, black{0.07f, 0.05f, 0.05f, 1}, mouth{0.35f, 0.08f, 0.08f, 1};
    const Color red{0.95f, 0.85f, 0.2f, 1};
    // Mirrors the features around x = 32, putting the eyes at 19 and 45. Larger y is higher on the
    // face: mouth near 17, eyes at 40, brows near 49.
    for (float s : {-1.0f, 1.0f}) {
        float ex = 32 + s * 13, ey = 40;
        if (dead) {
            cv.Line(ex - 6, ey - 6, ex + 6, ey + 6, 3.5f, black);
            cv.Line(ex - 6, ey + 6, ex + 6, ey - 6, 3.5f, black);
        } else {
            cv.Ellipse(ex, ey, 8, style == 2 ? 5 : 7, white);
            // Multiplying by -s moves both pupils inwards, from 19 to 20.5 and from 45 to 43.5.
            cv.Ellipse(ex + s * -1.5f, ey - 1, 3.5f, 3.5f, style == 2 ? red : black);
            if (style == 2) cv.Ellipse(ex + s * -1.5f, ey - 1, 1.5f, 1.5f, black);
        }
        // Brows: level for the plain titan, arched for the female, a furious slant for the angry.
        if (style == 2)
            cv.Line(ex - s * 9, ey + 10, ex + s * 8, ey + 5, 4, black);
        else if (style == 1)
            cv.Line(ex - 7, ey + 9 + (s > 0 ? 0 : 0), ex + 7, ey + 9, 2, black);
        else
            cv.Line(ex - 8, ey + 9, ex + 8, ey + 9, 3, black);
    }
    if (dead) {
        cv.Ellipse(32, 17, 9, 7, mouth);
        cv.Line(22, 13, 42, 13, 2, black);
    } else if (style == 2) {
        // A snarl of bared teeth.
        cv.Ellipse(32, 17, 15, 7, mouth);
        cv.Line(19, 19, 45, 19, 3.5f, white);
        cv.Line(21, 14, 43, 14, 3, white);
        // Six dark gaps from x = 21 to 43, 4.4 apart; drawn after the white bars, which would
        // otherwise cover them.
        for (int i = 0; i < 6; ++i) cv.Line(21.f + 4.4f * (float)i, 12, 21.f + 4.4f * (float)i, 21, 0.8f, black);
    } else {
        // The vacant titan grin: wide and far too happy.
        cv.Line(16, 20, 24, 14, 3, black);
        cv.Line(24, 14, 40, 14, 3, black);
        cv.Line(40, 14, 48, 20, 3, black);
        if (style == 1) cv.Ellipse(32, 15, 5, 2.5f, Color{0.8f, 0.25f, 0.3f, 1});
    }
    auto sp = std::make_shared<Sprite>();
    sp->name = std::string("titanface") + std::to_string(style) + (dead ? "_dead" : "");
    sp->texture = std::make_shared<Image2D>(cv.img);
    sp->pixelsPerUnit = 64;
    return sp;
}
}  // namespace

std::vector<std::shared_ptr<Sprite>> Face::Drawn(int style) {
    static std::vector<std::shared_ptr<Sprite>> cache[3];
    // Styles outside 0..2 fall back to plain, which keeps the cache index in range.
    style = style < 0 || style > 2 ? 0 : style;
    if (cache[style].empty()) cache[style] = {Draw(style, false), Draw(style, true)};
    return cache[style];
}

void Face::Awake() {
    if (faces.empty()) {
        // A living titan's kind, or the kind a caged titan shows (1 plain, 2 female, 3 angry).
        int style = 0;
        // Faces set in the template skip this. A titan above takes precedence over a cage, whose
        // ids 1 to 3 become styles 0 to 2.
        if (TitanManager* tm = GetComponentInParent<TitanManager>())
            style = tm->angry ? 2 : (tm->female ? 1 : 0);
        else if (Titancage* cage = GetComponentInParent<Titancage>())
            style = cage->id - 1;
        faces = Drawn(style);
    }
    if (SpriteRenderer* sr = GetComponent<SpriteRenderer>())
        if (!sr->sprite && !faces.empty()) sr->sprite = faces[0];
}

// Hides every child before showing one, so exactly one is left active whatever the template had;
// an object without children is left alone.
void Haircut::Start() {
    Transform* t = transform();
    int n = t->childCount();
    for (int i = 0; i < n; ++i) t->GetChild(i)->gameObject()->SetActive(false);
    if (n > 0) t->GetChild(Random::Range(0, n))->gameObject()->SetActive(true);
}

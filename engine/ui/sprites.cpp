#include "engine/ui/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include "engine/assets/assets.h"
#include "engine/core/content_cache.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "stb_rect_pack.h"

namespace {
using Sdf = std::function<float(Vector2)>;  // distance in pixels, negative inside

float len(Vector2 p) { return p.magnitude(); }
float circle(Vector2 p, Vector2 c, float r) { return len(p - c) - r; }
float roundRect(Vector2 p, Vector2 c, Vector2 half, float r) {
    Vector2 q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
    Vector2 m{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return len(m) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float capsule(Vector2 p, Vector2 a, Vector2 b, float r) {
    Vector2 pa = p - a, ba = b - a;
    float h = Mathf::Clamp01(Vector2::Dot(pa, ba) / Vector2::Dot(ba, ba));
    return len(pa - ba * h) - r;
}
// Signed distance to a simple polygon (any winding).
float polygon(Vector2 p, const std::vector<Vector2>& v) {
    float d = Vector2::Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vector2 e = v[j] - v[i], w = p - v[i];
        Vector2 b = w - e * Mathf::Clamp01(Vector2::Dot(w, e) / Vector2::Dot(e, e));
        d = std::min(d, Vector2::Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y;
        const bool c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
float unite(float a, float b) { return std::min(a, b); }
float subtract(float a, float b) { return std::max(a, -b); }

struct Layer {
    Sdf shape;
    Color color;
};
struct Recipe {
    std::string name;
    int w, h;
    std::vector<Layer> layers;
    Vector4 border;
    bool soft = false;  // glow: alpha falls off with distance instead of an edge
};

std::shared_ptr<Image2D> rasterise(const Recipe& r) {
    auto img = std::make_shared<Image2D>(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            Vector2 p{x + 0.5f, y + 0.5f};
            float R = r.layers[0].color.r, G = r.layers[0].color.g, B = r.layers[0].color.b, A = 0;
            for (const Layer& l : r.layers) {
                float d = l.shape(p);
                float cov = r.soft ? Mathf::Clamp01(-d / (r.w * 0.5f - 2)) : Mathf::Clamp01(0.5f - d);
                if (r.soft) cov = cov * cov;
                float a = cov * l.color.a;
                if (a <= 0) continue;
                float outA = a + A * (1 - a);
                R = (l.color.r * a + R * A * (1 - a)) / outA;
                G = (l.color.g * a + G * A * (1 - a)) / outA;
                B = (l.color.b * a + B * A * (1 - a)) / outA;
                A = outA;
            }
            uint8_t* px = img->at(x, y);
            px[0] = (uint8_t)std::lround(Mathf::Clamp01(R) * 255);
            px[1] = (uint8_t)std::lround(Mathf::Clamp01(G) * 255);
            px[2] = (uint8_t)std::lround(Mathf::Clamp01(B) * 255);
            px[3] = (uint8_t)std::lround(Mathf::Clamp01(A) * 255);
        }
    return img;
}

std::vector<Recipe> recipes() {
    const Color white = Color::white();
    const Color ink(0.12f, 0.12f, 0.16f);
    std::vector<Recipe> out;
    const float S = 128, C = 64;  // icon size and centre
    const Vector2 c{C, C};

    out.push_back({"white", 8, 8, {{[](Vector2) { return -10.0f; }, white}}, {}});
    out.push_back({"circle", 128, 128, {{[=](Vector2 p) { return circle(p, c, 62); }, white}}, {}});
    out.push_back({"ring", 128, 128, {{[=](Vector2 p) { return std::fabs(circle(p, c, 55)) - 7; }, white}}, {}});
    out.push_back({"glow", 128, 128, {{[=](Vector2 p) { return circle(p, c, 62); }, white}}, {}, true});

    auto heart = [](Vector2 p, float scale, Vector2 tip) {
        Vector2 q = (p - tip) / scale;
        q.x = std::fabs(q.x);
        float d;
        if (q.y + q.x > 1.0f) {
            d = len(q - Vector2{0.25f, 0.75f}) - std::sqrt(2.0f) / 4.0f;
        } else {
            Vector2 a = q - Vector2{0, 1};
            float m = 0.5f * std::max(q.x + q.y, 0.0f);
            Vector2 b = q - Vector2{m, m};
            d = std::sqrt(std::min(Vector2::Dot(a, a), Vector2::Dot(b, b))) * Mathf::Sign(q.x - q.y);
        }
        return d * scale;
    };
    const Color red(0.93f, 0.18f, 0.24f), darkRed(0.55f, 0.06f, 0.12f);
    out.push_back({"heart",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         return heart(p, 100, {64, 12});
                     },
                     darkRed},
                    {[=](Vector2 p) {
                         return heart(p, 100, {64, 12}) + 7;
                     },
                     red},
                    {[=](Vector2 p) {
                         return capsule(p, {36, 92}, {44, 100}, 7);
                     },
                     Color(1, 1, 1, 0.65f)}},
                   {}});
    out.push_back({"heart_white", 128, 128, {{[=](Vector2 p) { return heart(p, 100, {64, 12}); }, white}}, {}});

    const Color rim(0.78f, 0.5f, 0.08f), gold(1.0f, 0.8f, 0.16f), shine(1.0f, 0.93f, 0.55f);
    out.push_back({"coin",
                   128,
                   128,
                   {{[=](Vector2 p) { return circle(p, c, 62); }, rim},
                    {[=](Vector2 p) { return circle(p, c, 54); }, gold},
                    {[=](Vector2 p) { return std::fabs(circle(p, c, 40)) - 3; }, rim},
                    {[=](Vector2 p) {
                         return roundRect(p, c, {9, 24}, 5);
                     },
                     rim},
                    {[=](Vector2 p) {
                         return capsule(p, {34, 78}, {44, 94}, 5);
                     },
                     shine}},
                   {}});

    auto hand = [](Vector2 p) {
        float d = roundRect(p, {66, 42}, {30, 30}, 14);
        d = unite(d, capsule(p, {50, 58}, {50, 112}, 11));  // index finger, pointing up
        d = unite(d, capsule(p, {68, 62}, {68, 74}, 10));   // knuckles of the folded fingers
        d = unite(d, capsule(p, {84, 58}, {84, 68}, 9));
        d = unite(d, capsule(p, {36, 46}, {22, 66}, 10));  // thumb
        return d;
    };
    out.push_back({"hand",
                   128,
                   128,
                   {{[=](Vector2 p) { return hand(p) - 4; }, ink}, {[=](Vector2 p) { return hand(p); }, white}},
                   {}});

    auto star = [=](Vector2 p, float R, float inner) {
        std::vector<Vector2> v;
        for (int i = 0; i < 10; ++i) {
            float a = Mathf::PI / 2 + i * Mathf::PI / 5;
            float r = i % 2 ? R * inner : R;
            v.push_back({C + r * std::cos(a), C - 4 + r * std::sin(a)});
        }
        return polygon(p, v);
    };
    out.push_back({"star", 128, 128, {{[=](Vector2 p) { return star(p, 62, 0.45f); }, white}}, {}});
    out.push_back({"lock",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         float body = roundRect(p, {64, 44}, {40, 32}, 10);
                         float shackle = std::max(std::fabs(circle(p, {64, 80}, 24)) - 8, 80 - p.y);
                         shackle = unite(shackle, capsule(p, {40, 80}, {40, 64}, 8));
                         shackle = unite(shackle, capsule(p, {88, 80}, {88, 64}, 8));
                         float hole = capsule(p, {64, 36}, {64, 50}, 6);
                         return subtract(unite(body, shackle), hole);
                     },
                     white}},
                   {}});
    out.push_back({"check",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         return unite(capsule(p, {22, 66}, {50, 36}, 11), capsule(p, {50, 36}, {106, 96}, 11));
                     },
                     white}},
                   {}});
    out.push_back({"cross",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         return unite(capsule(p, {28, 28}, {100, 100}, 11), capsule(p, {28, 100}, {100, 28}, 11));
                     },
                     white}},
                   {}});
    const std::vector<Vector2> tri{{40, 22}, {108, 64}, {40, 106}};
    out.push_back({"play", 128, 128, {{[=](Vector2 p) { return polygon(p, tri) - 4; }, white}}, {}});
    out.push_back({"video",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         float body = roundRect(p, {64, 64}, {58, 42}, 16);
                         std::vector<Vector2> t{{50, 42}, {88, 64}, {50, 86}};
                         return subtract(body, polygon(p, t) - 2);
                     },
                     white}},
                   {}});
    out.push_back({"arrow",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         std::vector<Vector2> head{{18, 62}, {64, 116}, {110, 62}};
                         return unite(polygon(p, head) - 3, roundRect(p, {64, 38}, {16, 30}, 4));
                     },
                     white}},
                   {}});
    out.push_back({"gear",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         Vector2 q = p - c;
                         float a = std::atan2(q.y, q.x);
                         float teeth = Mathf::Clamp(std::cos(a * 8) * 3.0f, -1.0f, 1.0f);
                         float outer = len(q) - (50 + 9 * teeth);
                         return subtract(outer * 0.8f, circle(p, c, 20));
                     },
                     white}},
                   {}});
    out.push_back({"person",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         float head = circle(p, {64, 90}, 24);
                         float body = std::max(circle(p, {64, 22}, 48), 10 - p.y);
                         return unite(head, body);
                     },
                     white}},
                   {}});
    out.push_back({"titan",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         float head = roundRect(p, {64, 60}, {48, 54}, 30);
                         float eyes = unite(capsule(p, {42, 70}, {52, 66}, 8), capsule(p, {86, 70}, {76, 66}, 8));
                         float mouth = capsule(p, {46, 32}, {82, 32}, 5);
                         return subtract(subtract(head, eyes), mouth);
                     },
                     white}},
                   {}});
    out.push_back({"house",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         std::vector<Vector2> roof{{8, 66}, {64, 118}, {120, 66}};
                         float body = roundRect(p, {64, 40}, {40, 32}, 4);
                         float door = roundRect(p, {64, 26}, {11, 18}, 4);
                         return subtract(unite(polygon(p, roof) - 2, body), door);
                     },
                     white}},
                   {}});
    // Upgrade icons: the push of the blow, the coins that come while away.
    out.push_back({"sword",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         std::vector<Vector2> blade{{53, 44}, {53, 102}, {64, 122}, {75, 102}, {75, 44}};
                         float d = polygon(p, blade) - 1;
                         d = unite(d, roundRect(p, {64, 40}, {32, 7}, 5));  // guard
                         d = unite(d, capsule(p, {64, 12}, {64, 32}, 7));   // grip
                         return unite(d, circle(p, {64, 8}, 9));            // pommel
                     },
                     white}},
                   {}});
    out.push_back({"clock",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         float rim = std::fabs(circle(p, c, 54)) - 7;
                         float hands = unite(capsule(p, c, {64, 100}, 6), capsule(p, c, {92, 64}, 6));
                         return unite(rim, unite(hands, circle(p, c, 9)));
                     },
                     white}},
                   {}});
    // Buy buttons in their two states, coloured in the picture (the sellers swap sprites).
    auto buyButton = [](const Color& face, const Color& edge) {
        return std::vector<Layer>{{[](Vector2 p) {
                                       return roundRect(p, {48, 48}, {47, 47}, 28);
                                   },
                                   edge},
                                  {[](Vector2 p) {
                                       return roundRect(p, {48, 53}, {47, 42}, 28);
                                   },
                                   face}};
    };
    out.push_back({"button_on", 96, 96, buyButton({0.36f, 0.8f, 0.33f}, {0.2f, 0.55f, 0.2f}), {34, 34, 34, 34}});
    out.push_back({"button_off", 96, 96, buyButton({0.7f, 0.72f, 0.76f}, {0.5f, 0.52f, 0.56f}), {34, 34, 34, 34}});
    out.push_back({"speaker",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         std::vector<Vector2> cone{{14, 48}, {38, 48}, {66, 20}, {66, 108}, {38, 80}, {14, 80}};
                         float d = polygon(p, cone) - 2;
                         float wave1 = std::max(std::fabs(circle(p, {62, 64}, 28)) - 5, 76 - p.x);
                         float wave2 = std::max(std::fabs(circle(p, {62, 64}, 50)) - 6, 80 - p.x);
                         return unite(d, unite(wave1, wave2));
                     },
                     white}},
                   {}});
    // The settings toggles' off pictures: the same picture struck through.
    auto struck = [](Vector2 p, float d) { return subtract(d, capsule(p, {18, 110}, {110, 18}, 9)); };
    auto strike = [](Vector2 p) { return capsule(p, {22, 106}, {106, 22}, 5); };
    out.push_back({"speaker_off",
                   128,
                   128,
                   {{[=](Vector2 p) {
                         std::vector<Vector2> cone{{14, 48}, {38, 48}, {66, 20}, {66, 108}, {38, 80}, {14, 80}};
                         float d = polygon(p, cone) - 2;
                         float wave1 = std::max(std::fabs(circle(p, {62, 64}, 28)) - 5, 76 - p.x);
                         float wave2 = std::max(std::fabs(circle(p, {62, 64}, 50)) - 6, 80 - p.x);
                         return unite(struck(p, unite(d, unite(wave1, wave2))), strike(p));
                     },
                     white}},
                   {}});
    // A phone with a buzz on each side.
    auto phone = [](Vector2 p) {
        float body = std::fabs(roundRect(p, {64, 64}, {22, 40}, 8)) - 5;
        float buzzL = unite(capsule(p, {24, 52}, {24, 76}, 4), capsule(p, {12, 58}, {12, 70}, 4));
        float buzzR = unite(capsule(p, {104, 52}, {104, 76}, 4), capsule(p, {116, 58}, {116, 70}, 4));
        return unite(body, unite(buzzL, buzzR));
    };
    out.push_back({"haptic", 128, 128, {{[=](Vector2 p) { return phone(p); }, white}}, {}});
    out.push_back(
        {"haptic_off", 128, 128, {{[=](Vector2 p) { return unite(struck(p, phone(p)), strike(p)); }, white}}, {}});
    const Color rimGrey(0.82f, 0.84f, 0.9f);
    out.push_back(
        {"badge",
         128,
         128,
         {{[=](Vector2 p) { return circle(p, c, 62); }, rimGrey}, {[=](Vector2 p) { return circle(p, c, 52); }, white}},
         {}});
    out.push_back({"panel",
                   64,
                   64,
                   {{[](Vector2 p) {
                         return roundRect(p, {32, 32}, {31, 31}, 20);
                     },
                     white}},
                   {24, 24, 24, 24}});
    out.push_back({"button",
                   96,
                   96,
                   {{[](Vector2 p) {
                         return roundRect(p, {48, 48}, {47, 47}, 28);
                     },
                     Color(0.72f, 0.72f, 0.76f)},
                    {[](Vector2 p) {
                         return roundRect(p, {48, 53}, {47, 42}, 28);
                     },
                     white}},
                   {34, 34, 34, 34}});
    out.push_back({"bar",
                   64,
                   32,
                   {{[](Vector2 p) {
                         return roundRect(p, {32, 16}, {31, 15}, 14);
                     },
                     white}},
                   {16, 15, 16, 15}});
    out.push_back({"joystick_base",
                   128,
                   128,
                   {{[=](Vector2 p) { return circle(p, c, 62); }, Color(1, 1, 1, 0.22f)},
                    {[=](Vector2 p) { return std::fabs(circle(p, c, 58)) - 4; }, Color(1, 1, 1, 0.85f)}},
                   {}});
    out.push_back({"joystick_knob",
                   128,
                   128,
                   {{[=](Vector2 p) { return circle(p, c, 62); }, Color(0.85f, 0.87f, 0.92f)},
                    {[=](Vector2 p) {
                         return circle(p, {64, 68}, 54);
                     },
                     white}},
                   {}});
    (void)S;
    return out;
}

struct Placed {
    int x, y, w, h;
    float inset;
};
struct Store {
    std::shared_ptr<Image2D> atlas;
    // The pictures are the bottom `picturesHeight` rows of the atlas, the adopted font's
    // glyphs the rows above them.
    int picturesWidth = 0, picturesHeight = 0;
    std::vector<Placed> placed;
    std::shared_ptr<Font> font;
    std::shared_ptr<Image2D> fontImage;  // a font's own glyph image, until composed in
    std::map<std::string, std::shared_ptr<Sprite>> sprites;
    std::vector<std::string> order;
    bool building = false;  // the default font adopted while the pictures are being made
};
Store& store() {
    static Store s;
    return s;
}
std::unordered_map<const Sprite*, Vector4>& borders() {
    static std::unordered_map<const Sprite*, Vector4> b;
    return b;
}

// The shared texture's size: the pictures at the bottom, the adopted font's glyphs above.
void atlasSize(const Store& s, int& W, int& H) {
    W = s.picturesWidth;
    H = s.picturesHeight;
    if (!s.fontImage) return;
    W = std::max(W, s.fontImage->width);
    H = s.picturesHeight + s.fontImage->height;
}

// The font's glyph image into its rows of the atlas, the sprites' rectangles onto the atlas.
void finish(Store& s) {
    Image2D& atlas = *s.atlas;
    if (s.fontImage) {
        const Image2D& f = *s.fontImage;
        for (int y = 0; y < f.height; ++y)
            std::copy(f.at(0, y), f.at(0, y) + (size_t)f.width * 4, atlas.at(0, s.picturesHeight + y));
        s.font->Rehome(s.atlas, 0, s.picturesHeight);
        s.fontImage.reset();  // in the atlas now (megabytes)
    }
    for (size_t i = 0; i < s.order.size(); ++i) {
        Sprite& sp = *s.sprites[s.order[i]];
        const Placed& p = s.placed[i];
        sp.texture = s.atlas;
        sp.u0 = (p.x + p.inset) / (float)atlas.width;
        sp.v0 = (p.y + p.inset) / (float)atlas.height;
        sp.u1 = (p.x + p.w - p.inset) / (float)atlas.width;
        sp.v1 = (p.y + p.h - p.inset) / (float)atlas.height;
    }
}

// The atlas made away from the thread that uses it (UISprites::PrepareInBackground): its
// worker, and what the default font's own start is to take from it.
struct Preparing {
    std::thread worker;
    std::string fontPath;  // the default font it loaded (Font::Default's path)
    std::shared_ptr<Font> font;
    std::string fontError, error;  // Font::Default's line should the font not load; the atlas's
    std::mutex joining;            // two threads asking at once join the worker once
    ~Preparing() {
        if (worker.joinable()) worker.join();
    }
};
Preparing& preparing() {
    static Preparing p;
    return p;
}

// `prepared`: made on a worker with the default font from there, which touches no shared
// registry (the font is registered when the worker is waited for); otherwise the default
// font is Font::Default(), registered as it loads.
void build(Preparing* prepared = nullptr) {
    Store& s = store();
    std::vector<Recipe> rs = recipes();
    // Skyline packing (stb's) with a 2-pixel gutter around every picture: each takes its
    // size plus one gutter, in a strip one gutter narrower than the atlas.
    const int W = 1024, pad = 2;
    std::vector<stbrp_rect> rects(rs.size());
    for (size_t i = 0; i < rs.size(); ++i) rects[i] = {(int)i, rs[i].w + pad, rs[i].h + pad, 0, 0, 0};
    std::vector<stbrp_node> nodes((size_t)(W - pad));
    stbrp_context pack;
    stbrp_init_target(&pack, W - pad, 1 << 14, nodes.data(), (int)nodes.size());
    const bool packed = stbrp_pack_rects(&pack, rects.data(), (int)rects.size()) != 0;
    std::vector<std::pair<int, int>> pos(rs.size(), {pad, pad});
    int H = pad;
    for (const stbrp_rect& r : rects) {
        if (!r.was_packed) continue;  // wider than the atlas: drawn over the first corner
        pos[(size_t)r.id] = {r.x + pad, r.y + pad};
        H = std::max(H, r.y + r.h + pad);
    }
    if (!packed) {
        const char* line = "UI pictures: a picture is wider than the atlas";
        if (prepared)
            prepared->error = line;
        else
            Log::Error(line);
    }
    // As tall as the pictures need (GL ES 3 and WebGL2 take any size; nothing is
    // mipmapped): a power of two would leave a third of the rows empty.
    s.picturesWidth = W;
    s.picturesHeight = H;
    // Texts are on nearly every panel: the font's glyphs come in now, so the atlas is made
    // once at its final size rather than moved under a frame already half drawn.
    if (prepared) {
        prepared->font = Font::LoadDefault(prepared->fontPath, &prepared->fontError);
    }
    s.building = true;
    const std::shared_ptr<Font>& font = prepared ? prepared->font : Font::Default();
    s.building = false;
    if (font && !s.font) {  // loaded before the pictures were asked for: it waits for this atlas
        s.font = font;
        s.fontImage = font->atlas();
    }
    int AW = 0, AH = 0;
    atlasSize(s, AW, AH);
    s.atlas = std::make_shared<Image2D>(AW, AH);
    // Nothing reads the atlas back: the window's renderer lets its pixels go once uploaded.
    s.atlas->keepPixels = false;
    Image2D& atlas = *s.atlas;
    // Drawn once per build of the program and kept in the user's cache folder (the pictures
    // are made by this code alone: the program's build id is their key), or drawn when the
    // program was built and shipped beside it (the web page's package). Kept as their own
    // rows, whatever the font adds beside them.
    const size_t row = (size_t)W * 4, bytes = row * (size_t)H;
    const uint64_t program = ContentCache::ProgramKey();
    auto keyOf = [&](uint64_t p) { return ContentCache::Hash(&W, sizeof W, ContentCache::Hash(&H, sizeof H, p)); };
    const uint64_t key = keyOf(program);
    const bool rowsApart = AW != W;  // a font wider than the pictures
    std::string kept;
    auto readRows = [&](bool shipped, uint64_t k) {
        if (!rowsApart)
            return shipped ? ContentCache::ReadShippedInto("ui", "pictures", k, atlas.rgba.data(), bytes)
                           : ContentCache::ReadInto("ui", "pictures", k, atlas.rgba.data(), bytes);
        if (!(shipped ? ContentCache::ReadShipped("ui", "pictures", k, kept)
                      : ContentCache::Read("ui", "pictures", k, kept)) ||
            kept.size() != bytes)
            return false;
        for (int yy = 0; yy < H; ++yy) std::memcpy(atlas.at(0, yy), kept.data() + row * (size_t)yy, row);
        return true;
    };
    const bool read = readRows(true, keyOf(ContentCache::kShippedProgram)) || (program && readRows(false, key));
    if (!read) {
        // A file read straight in that did not check out may have left its bytes in the gutters.
        if (!rowsApart) std::fill(atlas.rgba.begin(), atlas.rgba.begin() + (std::ptrdiff_t)bytes, uint8_t(0));
        for (size_t i = 0; i < rs.size(); ++i) {
            const std::shared_ptr<Image2D> drawn = rasterise(rs[i]);
            const Image2D& im = *drawn;
            // Copy with a clamped one-texel skirt so bilinear filtering never reads a neighbour.
            for (int yy = -1; yy <= im.height; ++yy)
                for (int xx = -1; xx <= im.width; ++xx) {
                    int sx = Mathf::Clamp(xx, 0, im.width - 1), sy = Mathf::Clamp(yy, 0, im.height - 1);
                    const uint8_t* src = im.at(sx, sy);
                    uint8_t* dst = atlas.at(pos[i].first + xx, pos[i].second + yy);
                    for (int k = 0; k < 4; ++k) dst[k] = src[k];
                }
        }
        if (program && !ContentCache::folder().empty()) {
            kept.resize(bytes);
            for (int yy = 0; yy < H; ++yy) std::memcpy(kept.data() + row * (size_t)yy, atlas.at(0, yy), row);
            ContentCache::Write("ui", "pictures", key, kept);
        }
    }
    for (size_t i = 0; i < rs.size(); ++i) {
        auto sp = std::make_shared<Sprite>();
        sp->name = rs[i].name;
        sp->pixelsPerUnit = 100;
        // "white" is sampled at its centre only, so plain-colour quads never touch an edge.
        float inset = rs[i].name == "white" ? 2.0f : 0.0f;
        s.placed.push_back({pos[i].first, pos[i].second, rs[i].w, rs[i].h, inset});
        s.sprites[rs[i].name] = sp;
        s.order.push_back(rs[i].name);
        if (rs[i].border.x > 0 || rs[i].border.y > 0 || rs[i].border.z > 0 || rs[i].border.w > 0)
            borders()[sp.get()] = rs[i].border;
    }
    finish(s);
}

// Another font adopted after the pictures were made: a new atlas of the size both need.
void compose() {
    Store& s = store();
    // Kept alive through the copy: the atlas being replaced is where the pictures are.
    const std::shared_ptr<Image2D> source = s.atlas;
    int W = 0, H = 0;
    atlasSize(s, W, H);
    s.atlas = std::make_shared<Image2D>(W, H);
    s.atlas->keepPixels = false;
    for (int y = 0; y < s.picturesHeight; ++y)
        std::copy(source->at(0, y), source->at(0, y) + (size_t)s.picturesWidth * 4, s.atlas->at(0, y));
    finish(s);
}

// Waits for the worker making the atlas, if there is one, then has the default font
// registered (Font::Default takes the worker's).
void awaitPrepared() {
    Preparing& p = preparing();
    {
        std::lock_guard<std::mutex> lock(p.joining);
        if (!p.worker.joinable()) return;
        p.worker.join();
    }
    if (!p.error.empty()) Log::Error(p.error);
    Font::Default();
}
}  // namespace

namespace UISprites {
void PrepareInBackground(const std::string& fontPath) {
    store();  // made before the worker's record, so that it outlives the worker at exit
    Preparing& p = preparing();
    if (p.worker.joinable() || store().atlas) return;
    p.fontPath = fontPath;
    p.worker = std::thread([&p] { build(&p); });
}
bool TakePreparedFont(const std::string& path, std::shared_ptr<Font>& font, std::string& error) {
    Preparing& p = preparing();
    {
        std::lock_guard<std::mutex> lock(p.joining);
        if (p.worker.joinable()) p.worker.join();
    }
    if (p.fontPath.empty() || p.fontPath != path) return false;
    p.fontPath.clear();
    font = std::move(p.font);
    error = std::move(p.fontError);
    return true;
}
void EnsureRegistered() {
    awaitPrepared();
    Store& s = store();
    if (!s.atlas) build();
    if (Assets::Find<Sprite>("ring") != s.sprites["ring"])
        for (auto& [name, sp] : s.sprites) Assets::Register<Sprite>(name, sp);
}
std::shared_ptr<Sprite> Get(const std::string& name) {
    awaitPrepared();
    if (!store().atlas) build();
    auto it = store().sprites.find(name);
    return it == store().sprites.end() ? nullptr : it->second;
}
std::vector<std::string> Names() {
    awaitPrepared();
    if (!store().atlas) build();
    return store().order;
}
void AdoptFont(const std::shared_ptr<Font>& font) {
    awaitPrepared();
    Store& s = store();
    if (!font || s.font == font) return;
    if (s.building) {  // the pictures' atlas is being made: it takes the glyphs as it is made
        s.font = font;
        s.fontImage = font->atlas();
        return;
    }
    if (!s.atlas) build();
    if (s.font == font) return;  // the atlas just made took it
    // Once the pixels are on the GPU alone there is nothing to copy the pictures from: the
    // font draws from its own texture.
    if (s.atlas->released()) return;
    s.font = font;
    s.fontImage = font->atlas();
    compose();
}
const std::shared_ptr<Image2D>& Atlas() {
    awaitPrepared();
    if (!store().atlas) build();
    return store().atlas;
}
}  // namespace UISprites

Vector4 SpriteBorder(const Sprite* s) {
    auto it = borders().find(s);
    return it == borders().end() ? Vector4() : it->second;
}
void SetSpriteBorder(const Sprite* s, const Vector4& b) { borders()[s] = b; }

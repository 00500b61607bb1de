// CPU cost of the UI each frame: layout and draw-list building for 200 UI elements
// (20 panels of a sliced background, icon, outlined title, rich-text value, fill bar,
// radial badge and a labelled button), with texts unchanged and with every value text
// changing each frame as rolling counters do.
#include "engine/ui/ui.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_start.h"
#include "engine/core/engine.h"
#include "engine/ui/sprites.h"

namespace {
// The widgets that the changing-texts benchmark rewrites each frame: 20 value texts, and 40 images
// made up of a fill bar and a badge per panel. The scene owns them.
struct Hud {
    std::vector<Text*> values;
    std::vector<Image*> bars;
};

// The anchors are fractions of the parent's rectangle. Where amin equals amax, size is the
// element's own size; where they differ, size is added to the stretched span, so a negative value
// shrinks it.
RectTransform* add(Scene& s, Transform* parent, const char* name, Vector2 amin, Vector2 amax, Vector2 pos,
                   Vector2 size) {
    GameObject* go = s.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

Hud build(Scene& s) {
    Hud h;
    GameObject* c = s.CreateGameObject("Canvas");
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>();
    int count = 0;
    for (int i = 0; i < 20; ++i) {
        // Rows are 62 apart and 58 high, which leaves a gap of 4. They run from y = -600 to y =
        // 578.
        float y = -600 + i * 62.0f;
        RectTransform* panel = add(s, c->transform(), "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {660, 58});
        auto* bg = panel->gameObject()->AddComponent<Image>();
        bg->sprite = UISprites::Get("panel");
        bg->type = Image::Type::Sliced;
        bg->color = Color(0.1f, 0.12f, 0.2f, 0.85f);
        Transform* p = panel->transform();
        auto* icon = add(s, p, "Icon", {0, 0.5f}, {0, 0.5f}, {30, 0}, {44, 44})->gameObject()->AddComponent<Image>();
        icon->sprite = UISprites::Get(i % 2 ? "coin" : "heart");
        icon->preserveAspect = true;
        // Stretches over the left 40% of the panel less 60 units for the icon: 0.4 * 660 - 60 =
        // 204 wide.
        RectTransform* title = add(s, p, "Title", {0, 0}, {0.4f, 1}, {60, 0}, {-60, 0});
        auto* tt = title->gameObject()->AddComponent<Text>();
        tt->text = "STATION " + std::to_string(i + 1);
        tt->fontSize = 22;
        tt->alignment = TextAnchor::MiddleLeft;
        title->gameObject()->AddComponent<Outline>();
        RectTransform* value = add(s, p, "Value", {0.4f, 0}, {0.6f, 1}, {0, 0}, {0, 0});
        auto* vt = value->gameObject()->AddComponent<Text>();
        // The colour and size tags make the text component handle markup and two font sizes within
        // one string, which costs more than plain text.
        vt->text = "<color=#FFD84A>" + std::to_string(100 * i) + "</color> <size=16>coins</size>";
        vt->fontSize = 22;
        vt->alignment = TextAnchor::MiddleCenter;
        h.values.push_back(vt);
        // One fifth of the panel's width less 10: 0.2 * 660 - 10 = 122 wide and 16 high. The fill
        // below is its child and stretches over all of it.
        RectTransform* barBg = add(s, p, "BarBg", {0.6f, 0.5f}, {0.8f, 0.5f}, {0, 0}, {-10, 16});
        auto* bb = barBg->gameObject()->AddComponent<Image>();
        bb->sprite = UISprites::Get("bar");
        bb->type = Image::Type::Sliced;
        bb->color = Color(0, 0, 0, 0.4f);
        auto* fill =
            add(s, barBg->transform(), "Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0})->gameObject()->AddComponent<Image>();
        fill->type = Image::Type::Filled;
        fill->fillMethod = Image::FillMethod::Horizontal;
        // Runs from 0 to 0.9 and starts again at the eleventh panel, so empty and partly filled
        // bars both occur.
        fill->fillAmount = (i % 10) / 10.0f;
        fill->color = Color(0.3f, 0.9f, 0.4f, 1);
        h.bars.push_back(fill);
        auto* badge =
            add(s, p, "Badge", {0.8f, 0.5f}, {0.8f, 0.5f}, {20, 0}, {36, 36})->gameObject()->AddComponent<Image>();
        badge->sprite = UISprites::Get("ring");
        badge->type = Image::Type::Filled;
        // Rises from 0.3 in the first panel to 0.87 in the last, so no badge is empty or full.
        badge->fillAmount = 0.3f + 0.03f * i;
        h.bars.push_back(badge);
        RectTransform* btn = add(s, p, "Button", {1, 0.5f}, {1, 0.5f}, {-50, 0}, {84, 46});
        auto* bi = btn->gameObject()->AddComponent<Image>();
        bi->sprite = UISprites::Get("button");
        bi->type = Image::Type::Sliced;
        bi->color = Color(0.2f, 0.6f, 1, 1);
        btn->gameObject()->AddComponent<Button>();
        auto* bt =
            add(s, btn->transform(), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0})->gameObject()->AddComponent<Text>();
        bt->text = "BUY";
        bt->fontSize = 20;
        bt->alignment = TextAnchor::MiddleCenter;
        count += 10;
    }
    (void)count;
    return h;
}

void BuildDrawList200(benchmark::State& state) {
    BenchReset();
    Scene& s = SceneManager::GetActiveScene();
    Hud h = build(s);
    UISystem& ui = s.system<UISystem>();
    // One untimed pass takes the first-time work, such as growing the buffers, out of the
    // measurement. Layout goes before Build here and in the loop, so the draw list is made from
    // current rectangles.
    ui.Layout();
    ui.Build();
    size_t verts = 0;
    for (auto _ : state) {
        ui.Layout();
        ui.Build();
        // The last count is kept for the label, and passing it on below stops the compiler from
        // dropping the read.
        verts = ui.drawList().vertices.size();
        benchmark::DoNotOptimize(verts);
    }
    state.SetLabel("200 elements, " + std::to_string(verts) + " vertices, " +
                   std::to_string(ui.drawList().commands.size()) + " batches");
    BenchReset();
}
BENCHMARK(BuildDrawList200)->Unit(benchmark::kMicrosecond);

// Uses the same elements as BuildDrawList200, so the gap between the two results shows what
// changing content costs. The new strings are built inside the timed loop and count towards it.
void BuildDrawList200ChangingTexts(benchmark::State& state) {
    BenchReset();
    Scene& s = SceneManager::GetActiveScene();
    Hud h = build(s);
    UISystem& ui = s.system<UISystem>();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Each value goes up by one per frame, so no text equals its previous one and nothing kept
        // for an unchanged string can be reused. Row 3 shows 10 on frame 7.
        for (size_t i = 0; i < h.values.size(); ++i)
            h.values[i]->text = "<color=#FFD84A>" + std::to_string(frame + (int)i) + "</color> <size=16>coins</size>";
        // Climbs in steps of 0.01 and drops back to 0 every 100 frames: frame 250 gives 0.5.
        for (Image* b : h.bars) b->fillAmount = (float)((frame % 100) / 100.0);
        ui.Layout();
        ui.Build();
        benchmark::DoNotOptimize(ui.drawList().vertices.data());
    }
    state.SetLabel("20 texts and 40 fills change every frame");
    BenchReset();
}
BENCHMARK(BuildDrawList200ChangingTexts)->Unit(benchmark::kMicrosecond);

// A whole engine frame with the same UI (layout, pointer handling, draw list).
void UIFrame200(benchmark::State& state) {
    BenchReset();
    Scene& s = SceneManager::GetActiveScene();
    // The returned pointers are not needed, because nothing is changed between frames; the
    // elements stay in the scene.
    build(s);
    Engine::Frame(1.0f / 60);
    for (auto _ : state) {
        Engine::Frame(1.0f / 60);
        // Engine::Frame has already laid out and built the UI, so the list is only read here,
        // without calling Layout or Build.
        benchmark::DoNotOptimize(UI::FrameDrawList().vertices.size());
    }
    BenchReset();
}
BENCHMARK(UIFrame200)->Unit(benchmark::kMicrosecond);
}  // namespace

/*
 * Fills a scene with a canvas of sample UI on top of the showcase's own objects.
 * BuildRenderDemoWithUI is the scene builder that render_demo registers: it builds the showcase
 * first and adds the UI if that succeeded. BuildDemoUI works through three local helpers, where
 * node creates and places an object and image or text puts a graphic on it. Positions count
 * upwards in y, so offsets from a top edge are negative.
 */
#include "tools/showcase/demo_ui.h"

#include <cstring>

#include "engine/core/scene.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"
#include "tools/showcase/render_demo.h"

// A HUD and a station panel over the showcase: pictures, a fill bar, rich text, a button.
void BuildDemoUI(Scene& scene) {
    // Has to come before the image helper, which looks sprites up by name.
    UISprites::EnsureRegistered();
    GameObject* root = scene.CreateGameObject("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    // A null parent means the canvas root.
    auto node = [&](const char* name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 pivot, Vector2 pos,
                    Vector2 size) {
        GameObject* go = scene.CreateGameObject(name, parent ? parent : root->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = amin;
        rt->anchorMax = amax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    };
    // A null sprite leaves the image a plain block of colour, as the progress fill needs.
    auto image = [&](GameObject* go, const char* sprite, const Color& c) {
        auto* im = go->AddComponent<Image>();
        if (sprite) im->sprite = UISprites::Get(sprite);
        im->color = c;
        if (sprite && (std::strcmp(sprite, "panel") == 0 || std::strcmp(sprite, "button") == 0 ||
                       std::strcmp(sprite, "bar") == 0))
            im->type = Image::Type::Sliced;
        return im;
    };
    auto text = [&](GameObject* go, const char* t, int size, const Color& c, TextAnchor a) {
        auto* tx = go->AddComponent<Text>();
        tx->text = t;
        tx->fontSize = size;
        tx->color = c;
        tx->alignment = a;
        return tx;
    };
    // Each serves as both anchors and often as the pivot too, which makes the position a plain
    // inset from that corner or edge.
    const Vector2 tl{0, 1}, tr{1, 1}, top{0.5f, 1}, bottom{0.5f, 0};
    // The step of 78 is a 70 wide heart plus a gap of 8, so the left edges fall at 28, 106 and
    // 184.
    for (int i = 0; i < 3; ++i)
        image(node("Heart", nullptr, tl, tl, tl, {28 + 78.0f * (float)i, -28}, {70, 64}), "heart", Color::white());
    GameObject* plate = node("CoinPlate", nullptr, tr, tr, tr, {-24, -26}, {250, 76});
    image(plate, "panel", Color(0, 0, 0, 0.45f));
    image(node("Coin", plate->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {10, 0}, {60, 60}), "coin", Color::white());
    // The rect stretches with the plate: 250 - 90 leaves 160, and the shift of 36 puts it from 81
    // to 241, clear of the coin, which ends at 70.
    auto* coins = text(node("Coins", plate->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {36, 0}, {-90, 0}), "1250", 46,
                       Color::white(), TextAnchor::MiddleCenter);
    coins->gameObject()->AddComponent<Outline>();

    GameObject* bar = node("Progress", nullptr, top, top, top, {0, -140}, {480, 34});
    image(bar, "bar", Color(0.1f, 0.1f, 0.16f, 0.6f));
    // A sizeDelta of -8 insets the fill by 4 on each side, giving 472 by 26 inside the 480 by 34
    // bar.
    auto* fill = image(node("Fill", bar->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-8, -8}), nullptr,
                       Color(1.0f, 0.58f, 0.16f));
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    // Matches the 3/5 in the caption below; both are set by hand, so change them together.
    fill->fillAmount = 0.6f;
    // The bottom pivot on the bar's top edge makes the caption stand 6 above the bar.
    auto* titans =
        text(node("Titans", bar->transform(), top, top, bottom, {0, 6}, {480, 56}),
             "<color=orange>3/5</color> <size=30>TITANS</size>", 42, Color::white(), TextAnchor::LowerCenter);
    titans->gameObject()->AddComponent<Outline>();

    GameObject* panel = node("HousePanel", nullptr, bottom, bottom, bottom, {0, 30}, {640, 250});
    image(panel, "panel", Color(1, 1, 1, 0.94f));
    image(node("Picture", panel->transform(), {0, 1}, {0, 1}, {0, 1}, {28, -28}, {120, 120}), "house",
          Color(0.98f, 0.6f, 0.3f));
    // Anchored along the panel's top edge, the width is 640 - 190 = 450, so the title runs from
    // 170 to 620, right of the picture that ends at 148.
    text(node("Title", panel->transform(), {0, 1}, {1, 1}, {0, 1}, {170, -30}, {-190, 60}),
         "HOUSE <size=30><color=#7A7F96>LEVEL 2</color></size>", 44, Color(0.2f, 0.22f, 0.32f), TextAnchor::UpperLeft);
    text(node("Gain", panel->transform(), {0, 1}, {1, 1}, {0, 1}, {170, -96}, {-190, 50}),
         "+<color=#2E9E4F>120</color> coins a day", 30, Color(0.35f, 0.37f, 0.45f), TextAnchor::UpperLeft);
    // The button spans 20 to 104 from the panel's bottom. The gain line above ends at 250 - 96 -
    // 50 = 104, so a taller button would overlap it.
    GameObject* button = node("Upgrade", panel->transform(), bottom, bottom, bottom, {0, 20}, {420, 84});
    image(button, "button", Color(0.22f, 0.78f, 0.38f));
    button->AddComponent<Button>();
    GameObject* label = node("Label", button->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 4}, {0, 0});
    text(label, "UPGRADE  <size=30>250</size>", 40, Color::white(), TextAnchor::MiddleCenter);
    label->AddComponent<Outline>()->effectColor = Color(0, 0.3f, 0.1f, 0.6f);
}

bool BuildRenderDemoWithUI(Scene& scene, const std::string& name) {
    // On failure the scene gets no UI, and the caller sees the same false.
    if (!BuildRenderDemo(scene, name)) return false;
    BuildDemoUI(scene);
    return true;
}

// Renders every built-in UI picture with its name, a few texts and, optionally, one of the
// publisher overlays, offscreen to a PNG — to look at the generated art:
//   SDL_VIDEODRIVER=offscreen ui_gallery OUT.png [banner|interstitial|rewarded]
#include <cstdio>
#include <iostream>
#include <string>

#include "app/app.h"
#include "engine/core/engine.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"
#include "game/services/AdOverlays.h"
#include "tools/tool_window.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: ui_gallery OUT.png [banner|interstitial|rewarded]\n";
        return 2;
    }
    // An overlay name that matches none of the three is ignored, and the plain gallery is drawn.
    std::string overlay = argc > 2 ? argv[2] : "";
    Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
    SdlWindow window;
    Renderer r;
    if (!tool::OpenWindow("ui_gallery", {.width = 540, .height = 960}, window, r)) return 1;
    AppInstall();
    Engine::Reset();
    tool::FitScreen(window);
    Scene& scene = SceneManager::GetActiveScene();
    GameObject* root = scene.CreateGameObject("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    auto node = [&](Transform* parent, Vector2 pos, Vector2 size) {
        GameObject* go = scene.CreateGameObject("n", parent ? parent : root->transform());
        auto* rt = go->AddComponent<RectTransform>();
        // Anchors and pivot sit at the parent's top left corner, so x grows to the right and
        // positions further down have a negative y. A null parent means the canvas.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    };
    // Created before the pictures so that it lies behind them.
    auto* bg = node(nullptr, {0, 0}, {720, 1280})->AddComponent<Image>();
    bg->color = Color(0.36f, 0.52f, 0.78f);
    int i = 0;
    for (const std::string& name : UISprites::Names()) {
        // Five pictures to a row; the integer division picks the row. For i = 7 this gives x = 20
        // + 2 * 140 = 300 and y = -20 - 170 = -190.
        float x = 20 + (i % 5) * 140.0f, y = -20 - (i / 5) * 170.0f;
        auto* im = node(nullptr, {x, y}, {120, 120})->AddComponent<Image>();
        im->sprite = UISprites::Get(name);
        if (name == "panel" || name == "button" || name == "bar") im->type = Image::Type::Sliced;
        if (name == "ring") {
            im->type = Image::Type::Filled;
            im->fillAmount = 0.7f;
        }
        // The caption starts 2 units below the 120-unit picture and is 10 wider on either side,
        // which keeps it centred under it.
        auto* t = node(nullptr, {x - 10, y - 122}, {140, 36})->AddComponent<Text>();
        t->text = name;
        t->fontSize = 20;
        t->alignment = TextAnchor::UpperCenter;
        t->resizeTextForBestFit = true;
        t->resizeTextMaxSize = 20;
        t->horizontalOverflow = Text::Wrap::Overflow;
        ++i;
    }
    auto* label = node(nullptr, {20, -1120}, {680, 140})->AddComponent<Text>();
    // Mixes accents, typographic marks, a currency sign and colour and size tags, so one line
    // exercises both glyph coverage and rich text.
    label->text = "Voilà: <color=#FFD84A>+250</color> pièces <size=56>€</size> … “quotes” — fine";
    label->fontSize = 40;
    label->gameObject()->AddComponent<Outline>()->effectDistance = {2, -2};
    if (overlay == "banner") AdOverlays::ShowBanner();
    if (overlay == "interstitial") AdOverlays::ShowInterstitial();
    if (overlay == "rewarded") AdOverlays::ShowRewarded(5, nullptr);
    // Steps 1.5 seconds at a fixed rate, which gives layout and any overlay time to settle before
    // the picture.
    for (int f = 0; f < 90; ++f) Engine::Frame(1.0f / 60);
    r.SetViewport(Screen::width, Screen::height);
    r.RenderFrame(scene, nullptr);
    // Drawn after the scene so the interface lands on top; the draw list comes from the frames run
    // above.
    r.DrawUI(UI::FrameDrawList());
    bool ok = WritePNG(argv[1], r.ReadPixels());
    std::cerr << "ui_gallery: " << (ok ? "wrote " : "cannot write ") << argv[1] << "\n";
    // Comes after the pixels are read, and while the renderer and window still exist.
    SceneManager::Shutdown();
    return ok ? 0 : 1;
}

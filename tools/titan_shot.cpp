// Offscreen pictures of the titans for the docs:
//   SDL_VIDEODRIVER=offscreen titan_shot --mode walk --screenshot docs/titan-walk.png
// Modes: walk (the three titans walking at the camera), kill (a titan 0.27 s into its kill,
// greyed, time still slowed), slice (a titan's corpse cut at the neck, a second later), cages (the three
// caged titans of the city, unlocked). --size WxH.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/app.h"
#include "engine/anim/animator.h"
#include "engine/assets/assets.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/platform/sdl/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/slice/slice.h"
#include "engine/tween/tween.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanManager.h"
#include "game/titans/TitanNeck.h"
#include "tools/tool_window.h"

namespace {
// The box is one unit thick and centred at -0.5, which puts its top at y = 0, the height at which
// the titans are placed.
GameObject* Ground(Scene& s) {
    GameObject* g = s.CreateGameObject("Ground");
    g->layer = LayerMask::NameToLayer("Ground");
    g->transform()->SetPosition({0, -0.5f, 0});
    g->transform()->SetLocalScale({400, 1, 400});
    auto* mr = g->AddComponent<MeshRenderer>();
    mr->mesh = Primitives::Box();
    mr->SetMaterial(Material(Color(0.32f, 0.6f, 0.3f, 1)));
    g->AddComponent<BoxCollider>();
    return g;
}
// Returns null after printing the reason when the template cannot be loaded. The walk mode ignores
// the result, so its picture would lack that titan; the kill modes then skip the strike and still
// write a picture.
TitanManager* Titan(const std::string& kind, Vector3 at, float yaw) {
    std::string err;
    const GameObject* t = LoadTemplate("prefabs/" + kind + ".json", &err);
    if (!t) {
        std::cerr << err << "\n";
        return nullptr;
    }
    GameObject* go = Instantiate(t, at, Quaternion::Euler(0, yaw, 0));
    return go->GetComponent<TitanManager>();
}
}  // namespace

int main(int argc, char** argv) {
    int w = 540, h = 960;
    std::string mode = "walk", shot = "titan.png";
    // Arguments are read in pairs, so a last flag without a value is ignored and an unknown flag
    // is skipped with its value. A size of "720" alone changes the width and leaves the height at
    // 960.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--mode") mode = argv[i + 1];
        if (a == "--screenshot") shot = argv[i + 1];
        if (a == "--size") std::sscanf(argv[i + 1], "%dx%d", &w, &h);
    }
    SdlWindow window;
    Renderer r;
    if (!tool::OpenWindow("titan_shot", {.width = w, .height = h, .title = "titans"}, window, r)) return 1;
    AppInstall();
    Engine::Reset();
    // Preferences stay in memory, so the cage flags set below do not touch a player's saved ones.
    PlayerPrefs::OpenInMemory();
    Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
    // A fixed seed gives the random draws the same sequence on each run, which helps the pictures
    // repeat.
    Random::InitState(3);
    tool::FitScreen(window);
    Scene& s = SceneManager::GetActiveScene();
    Ground(s);
    GameObject* sun = s.CreateGameObject("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(50, -30, 0));
    sun->AddComponent<Light>();
    GameObject* env = s.CreateGameObject("Environment");
    auto* rs = env->AddComponent<RenderSettings>();
    rs->fog = false;
    GameObject* camGo = s.CreateGameObject("Main Camera");
    camGo->tag = "MainCamera";
    Camera* cam = camGo->AddComponent<Camera>();
    cam->farClipPlane = 600;

    // For the kill modes this is provisional: the strike at frame 60 replaces it with 76 or 135.
    // Without a victim all 120 frames run.
    int total = 120;
    TitanManager* victim = nullptr;
    if (mode == "walk") {
        Titan("titan_female", {-14, 0, 0}, 180);
        Titan("titan_male", {0, 0, -8}, 180);
        Titan("titan_angry", {12, 0, 4}, 180);
        camGo->transform()->SetPosition({0, 14, -72});
        camGo->transform()->LookAt(Vector3{0, 11, 0});
        total = 100;
    } else if (mode == "cages") {
        // Set before the cages are created, so the unlocked state is there as soon as they can
        // read it.
        PlayerPrefs::SetInt("titan1", 1);
        PlayerPrefs::SetInt("titan2", 1);
        PlayerPrefs::SetInt("titan3", 1);
        for (int i = 1; i <= 3; ++i) {
            std::string err;
            const GameObject* t = LoadTemplate("prefabs/titan_cage" + std::to_string(i) + ".json", &err);
            // The cages stand at x = -9, 0 and 9. One whose template fails to load is left out
            // without a message.
            if (t) Instantiate(t, Vector3{(float)(i - 2) * 9, 0, 0}, Quaternion::identity());
        }
        camGo->transform()->SetPosition({0, 9, -26});
        camGo->transform()->LookAt(Vector3{0, 4, 0});
        total = 30;
    } else {
        // Any mode other than walk and cages ends up here. An unknown name gets the kill with the
        // slice camera and timing, but no cut.
        victim = Titan("titan_male", {0, 0, 0}, 200);
        camGo->transform()->SetPosition(mode == "kill" ? Vector3{24, 20, -22} : Vector3{30, 22, -40});
        camGo->transform()->LookAt(Vector3{0, mode == "kill" ? 14.0f : 8.0f, 0});
    }
    for (int f = 1; f <= total; ++f) {
        // The titan gets 59 frames, about a second, to settle into its movement first. The setup
        // runs before this frame's step, so the strike begins within it.
        if (victim && f == 60) {
            // The hero touches the neck.
            TitanNeck* neck = victim->GetComponentInChildren<TitanNeck>();
            GameObject* p = s.CreateGameObject("Player");
            p->transform()->SetPosition(neck->transform()->position() + Vector3{3.5f, 1.5f, -3.5f});
            auto* rb = p->AddComponent<Rigidbody>();
            // Without gravity the hero stays near the neck for the frames until the picture is
            // taken.
            rb->useGravity = false;
            p->AddComponent<BoxCollider>();
            p->AddComponent<Grapple_Base>();
            PlayerController* pc = p->AddComponent<PlayerController>();
            // The hero's model, so the picture shows who strikes.
            if (const GameObject* hero = LoadTemplate("prefabs/hero.json")) {
                // This `h` is the model and hides the picture height. If the template is missing,
                // the strike goes ahead without a model and `anim` is left unset here.
                GameObject* h = Instantiate(hero, p->transform());
                h->transform()->SetLocalScale({1.6f, 1.6f, 1.6f});
                pc->anim = h->GetComponent<Animator>();
            }
            // Needs the position set above, as the direction runs from the hero to the neck.
            p->transform()->SetRotation(
                Quaternion::LookRotation(neck->transform()->position() - p->transform()->position()));
            if (mode == "slice") {
                // Cut the corpse where the neck is, once the kill has run.
                GameObject* blade = s.CreateGameObject("Slicer", neck->transform());
                blade->transform()->SetLocalPosition({0, 0.03f, 0});
                // The world rotation is reset because the blade would otherwise inherit the
                // neck's, including the titan's yaw of 200 degrees.
                blade->transform()->SetRotation(Quaternion::identity());
                // Switched off before MeshSlicer is added, so the component joins an inactive
                // object.
                blade->SetActive(false);
                blade->AddComponent<MeshSlicer>();
                neck->slicer = blade;
                neck->sliceable = true;
            }
            // GetKilled runs as a coroutine across the following frames, so the slicer fields have
            // to be filled in before it starts.
            neck->StartCoroutine(neck->GetKilled(pc));
            // The loop tests `total` again on each pass, so this moves its end: 16 more frames are
            // about 0.27 seconds and 75 are 1.25.
            total = mode == "kill" ? f + 16 : f + 75;
        }
        // A fixed step makes the moment shown independent of how fast the machine runs.
        Engine::Frame(1.0f / 60.0f);
    }
    r.SetViewport(Screen::width, Screen::height);
    r.RenderFrame(s, Camera::main());
    bool ok = WritePNG(shot, r.ReadPixels());
    std::cerr << "titan_shot: " << (ok ? "wrote " : "cannot write ") << shot << " (time scale " << Time::timeScale
              << ")\n";
    // The scenes are shut down while the window and renderer, locals of main, still exist.
    SceneManager::Shutdown();
    return ok ? 0 : 1;
}

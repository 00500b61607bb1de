// Takes a scripted offscreen picture of one of the game's scenes, for the docs:
//   SDL_VIDEODRIVER=offscreen scene_shot --scene GAME --frames 90 --screenshot docs/x.png
// Options (frames are fixed 1/60 s steps, pointer positions are pixels from the bottom left):
//   --size WxH             window size (default 540x960)
//   --hp N                 the saved "hp" (hearts bought) the level starts with (default 3)
//   --level N              the saved "level" (default: none saved, the first level)
//   --hit N@F              at frame F the character loses N health points and the hearts redraw
//   --drag X0,Y0,X1,Y1@F0-F1  finger down at frame F0, moved in a straight line, lifted at F1
//   --anim NAME=V@F        at frame F the character's animator gets the parameter: a trigger
//                          when V is "trigger", else the float (or, for AttackID, the int) V
//   --tap NAME@F           a quick tap at frame F on the screen point of the active object NAME
//                          (optionally NAME+X,Y,Z: that offset from its position)
//   --press NAME@F         at frame F presses the UI button NAME as a finger would
//   --also F1,F2,...       also writes frames F1, F2, ... as FILE-F1.png, FILE-F2.png, ...
//   --pref KEY=V@F         at frame F the store gets KEY = V (a float when V has a '.', else an int);
//                          F 0: as soon as the scene is loaded (after the city's first-launch set-up),
//                          before its first frame, so the counters start from it
//   --move NAME=TARGET@F   at frame F the object NAME (and its body) is put where TARGET stands
//                          (TARGET+X,Y,Z: that offset from it)
//   --call Type.Op[=ARG]@F at frame F the operation runs on the first enabled such component
//   --ads simulated        the simulated ads provider (rewarded videos available)
//   --place NAME=X,Y,Z@F   at frame F the active object NAME (its body, when it has one) moves there
// The saved progress lives in a fresh temporary folder, so the pictures never depend on
// whatever was played on this machine.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/ground_probe.h"
#include "engine/platform/sdl/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/ui/ui.h"
#include "game/player/HP.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"
#include "tools/tool_window.h"

namespace {

struct Hit {
    int amount = 0;
    long frame = 0;
};
struct AnimSet {
    std::string name, value;
    long frame = 0;
};
struct Tap {
    std::string name;
    Vector3 offset;
    long frame = 0;
};
struct Move {
    std::string name, target;
    Vector3 offset;
    long frame = 0;
};
struct Drag {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long from = 0, to = 0;
};
// A stored value or an operation at a frame (--pref, --call).
struct Step {
    bool pref = false, place = false;
    std::string what, value;
    long frame = 0;
};

int Usage() {
    std::cerr << "usage: scene_shot --scene NAME --screenshot FILE [--frames N] [--size WxH] [--hp N]\n"
                 "                  [--hit N@F] [--drag X0,Y0,X1,Y1@F0-F1] [--pref KEY=V@F]\n"
                 "                  [--call Type.Op[=ARG]@F] [--ads simulated] [--place NAME=X,Y,Z@F]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int w = 540, h = 960, hp = 3, level = 0;
    long frames = 60;
    std::string scene = "GAME", shot;
    std::vector<Hit> hits;
    std::vector<Drag> drags;
    std::vector<std::pair<std::string, long>> presses;
    std::vector<AnimSet> anims;
    std::vector<Tap> taps;
    std::vector<long> also;
    std::vector<Step> steps;
    std::vector<Move> moves;
    bool simulatedAds = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return Usage();
        ++i;
        if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return Usage();
        } else if (a == "--frames") {
            frames = std::atol(v);
        } else if (a == "--scene") {
            scene = v;
        } else if (a == "--screenshot") {
            shot = v;
        } else if (a == "--hp") {
            hp = std::atoi(v);
        } else if (a == "--level") {
            level = std::atoi(v);
        } else if (a == "--hit") {
            Hit hit;
            if (std::sscanf(v, "%d@%ld", &hit.amount, &hit.frame) != 2) return Usage();
            hits.push_back(hit);
        } else if (a == "--press") {
            std::string t = v;
            size_t at = t.rfind('@');
            if (at == std::string::npos) return Usage();
            presses.emplace_back(t.substr(0, at), std::atol(t.c_str() + at + 1));
        } else if (a == "--drag") {
            Drag d;
            if (std::sscanf(v, "%f,%f,%f,%f@%ld-%ld", &d.x0, &d.y0, &d.x1, &d.y1, &d.from, &d.to) != 6 ||
                d.to <= d.from)
                return Usage();
            drags.push_back(d);
        } else if (a == "--anim") {
            std::string t = v;
            size_t eq = t.find('='), at = t.find('@');
            if (eq == std::string::npos || at == std::string::npos || at < eq) return Usage();
            anims.push_back({t.substr(0, eq), t.substr(eq + 1, at - eq - 1), std::atol(t.c_str() + at + 1)});
        } else if (a == "--tap") {
            std::string t = v;
            size_t at = t.find('@');
            if (at == std::string::npos) return Usage();
            Tap tap;
            tap.frame = std::atol(t.c_str() + at + 1);
            std::string name = t.substr(0, at);
            size_t plus = name.find('+');
            if (plus != std::string::npos) {
                if (std::sscanf(name.c_str() + plus + 1, "%f,%f,%f", &tap.offset.x, &tap.offset.y, &tap.offset.z) != 3)
                    return Usage();
                name = name.substr(0, plus);
            }
            tap.name = name;
            taps.push_back(tap);
        } else if (a == "--pref" || a == "--call" || a == "--place") {
            std::string t = v;
            size_t eq = t.find('='), at = t.rfind('@');
            if (at == std::string::npos || (a == "--pref" && (eq == std::string::npos || eq > at))) return Usage();
            Step st;
            st.pref = a == "--pref";
            st.place = a == "--place";
            st.frame = std::atol(t.c_str() + at + 1);
            size_t end = eq != std::string::npos && eq < at ? eq : at;
            st.what = t.substr(0, end);
            st.value = end < at ? t.substr(end + 1, at - end - 1) : "";
            steps.push_back(st);
        } else if (a == "--move") {
            std::string t = v;
            size_t eq = t.find('='), at = t.rfind('@');
            if (eq == std::string::npos || at == std::string::npos || at < eq) return Usage();
            Move m{t.substr(0, eq), t.substr(eq + 1, at - eq - 1), {}, std::atol(t.c_str() + at + 1)};
            size_t plus = m.target.find('+');
            if (plus != std::string::npos) {
                if (std::sscanf(m.target.c_str() + plus + 1, "%f,%f,%f", &m.offset.x, &m.offset.y, &m.offset.z) != 3)
                    return Usage();
                m.target = m.target.substr(0, plus);
            }
            moves.push_back(m);
        } else if (a == "--ads") {
            if (std::string(v) != "simulated") return Usage();
            simulatedAds = true;
        } else if (a == "--also") {
            for (const char* p = v; *p;) {
                char* end = nullptr;
                long f = std::strtol(p, &end, 10);
                if (end == p) return Usage();
                also.push_back(f);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            return Usage();
        }
    }
    if (shot.empty() || frames <= 0) return Usage();

    char tmpl[] = "/tmp/gf-shot-XXXXXX";
    const std::string saveDir = mkdtemp(tmpl);
    // The game's own start-up, into a throwaway save folder.
    AppOptions options;
    options.width = w;
    options.height = h;
    options.saveDir = saveDir;
    options.contentDir = Application::contentPath;
    options.scene = scene;
    std::string problem;
    if (!AppInit(options, problem)) {
        std::cerr << "scene_shot: " << problem << "\n";
        return 1;
    }
    PlayerPrefs::SetInt("hp", hp);
    if (level > 0) PlayerPrefs::SetInt("level", level);
    if (simulatedAds) {
        BrevloSettings bs;
        bs.provider = "simulated";
        Brevlo::Configure(bs);
    }

    SdlWindow window;
    Renderer r;
    if (!tool::OpenWindow("scene_shot", {.width = w, .height = h, .title = "Giantfall scene shot", .vsync = false},
                          window, r))
        return 1;
    Renderer::SetCurrent(&r);
    InstallPhysicsGroundProbe();
    Application::headless = false;
    tool::FitScreen(window);
    if (!SceneManager::LoadSceneNow(scene)) {
        std::cerr << "scene_shot: no scene " << scene << "\n";
        return 1;
    }
    auto writePref = [](const Step& st) {
        if (st.value.find('.') != std::string::npos)
            PlayerPrefs::SetFloat(st.what, (float)std::atof(st.value.c_str()));
        else
            PlayerPrefs::SetInt(st.what, std::atoi(st.value.c_str()));
    };
    for (const Step& st : steps)
        if (st.pref && st.frame == 0) writePref(st);

    int rc = 1;
    for (long f = 1; f <= frames; ++f) {
        (void)window.Poll();
        for (const Drag& d : drags) {
            if (f < d.from || f > d.to) continue;
            float t = (float)(f - d.from) / (float)(d.to - d.from);
            float x = d.x0 + (d.x1 - d.x0) * t, y = d.y0 + (d.y1 - d.y0) * t;
            if (f == d.from)
                Input::QueuePointerDown(0, x, y);
            else
                Input::QueuePointerMove(x, y);
            if (f == d.to) Input::QueuePointerUp(0);
        }
        for (const Tap& tap : taps) {
            if (f != tap.frame && f != tap.frame + 1) continue;
            if (f == tap.frame + 1) {
                Input::QueuePointerUp(0);
                continue;
            }
            GameObject* go = SceneManager::GetActiveScene().Find(tap.name);
            Camera* cam = Camera::main();
            if (!go || !cam) {
                std::cerr << "scene_shot: nothing to tap: " << tap.name << "\n";
                continue;
            }
            Vector3 p = cam->WorldToScreenPoint(go->transform()->position() + tap.offset);
            Input::QueuePointerDown(0, p.x, p.y);
        }
        for (const Move& m : moves) {
            if (m.frame != f) continue;
            Scene& sc = SceneManager::GetActiveScene();
            GameObject* go = sc.Find(m.name);
            GameObject* to = sc.Find(m.target);
            if (!go || !to) {
                std::cerr << "scene_shot: cannot move " << m.name << " to " << m.target << "\n";
                continue;
            }
            Vector3 p = to->transform()->position() + m.offset;
            if (Rigidbody* rb = go->GetComponent<Rigidbody>()) rb->SetPosition(p);
            go->transform()->SetPosition(p);
        }
        for (auto& [name, frame] : presses) {
            if (frame != f) continue;
            GameObject* go = SceneManager::GetActiveScene().Find(name);
            RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
            if (!rt) {
                std::cerr << "scene_shot: no button to press: " << name << "\n";
                continue;
            }
            UI::System().Layout();
            UI::System().TapAt(rt->screenRect().center());
        }
        Engine::Frame(1.0f / 60.0f);
        Scene& s = SceneManager::GetActiveScene();
        for (const Step& st : steps) {
            if (st.frame != f) continue;
            if (st.place) {
                Vector3 to;
                GameObject* go = s.Find(st.what);
                if (!go || std::sscanf(st.value.c_str(), "%f,%f,%f", &to.x, &to.y, &to.z) != 3) {
                    std::cerr << "scene_shot: cannot place " << st.what << "\n";
                    continue;
                }
                if (Rigidbody* rb = go->GetComponent<Rigidbody>())
                    rb->SetPosition(to);
                else
                    go->transform()->SetPosition(to);
                continue;
            }
            if (st.pref) {
                writePref(st);
                continue;
            }
            size_t dot = st.what.find('.');
            const ComponentType* type = TypeRegistry::Get().Find(st.what.substr(0, dot));
            auto op = type && dot != std::string::npos ? type->operations.find(st.what.substr(dot + 1))
                                                       : decltype(type->operations.end()){};
            Component* target = nullptr;
            if (type)
                for (GameObject* go : s.objects())
                    for (auto& c : go->components())
                        if (!target && go->activeInHierarchy() && type->isInstance(*c)) target = c.get();
            if (!type || op == type->operations.end() || !target) {
                std::cerr << "scene_shot: cannot call " << st.what << "\n";
                continue;
            }
            CallArg arg;
            if (!st.value.empty()) {
                arg.kind = CallArg::Int;
                arg.i = std::atoi(st.value.c_str());
            }
            op->second(*target, arg);
        }
        for (const Hit& hit : hits)
            if (hit.frame == f)
                if (HP* health = s.FindObjectOfType<HP>()) {
                    health->HPnow -= hit.amount;
                    health->UpdateHP();
                }
        for (const AnimSet& an : anims) {
            if (an.frame != f) continue;
            PlayerController* pc = s.FindObjectOfType<PlayerController>();
            Animator* anim = pc ? pc->GetComponentInChildren<Animator>() : nullptr;
            if (!anim) continue;
            if (an.value == "trigger")
                anim->SetTrigger(an.name);
            else if (an.name == "AttackID")
                anim->SetInteger(an.name, std::atoi(an.value.c_str()));
            else
                anim->SetFloat(an.name, (float)std::atof(an.value.c_str()));
        }
        r.SetViewport(Screen::width, Screen::height);
        r.RenderFrame(s, Camera::main());
        if (const auto& ui = Renderer::uiSource())
            if (const UIDrawList* list = ui(s, Screen::width, Screen::height)) r.DrawUI(*list);
        for (long a : also)
            if (a == f) {
                std::string name = shot;
                size_t dot = name.rfind('.');
                name =
                    name.substr(0, dot) + "-" + std::to_string(f) + (dot == std::string::npos ? "" : shot.substr(dot));
                std::cerr << "scene_shot: " << (WritePNG(name, r.ReadPixels()) ? "wrote " : "cannot write ") << name
                          << "\n";
            }
        if (f == frames) {
            bool ok = WritePNG(shot, r.ReadPixels());
            std::cerr << "scene_shot: " << (ok ? "wrote " : "cannot write ") << shot << "\n";
            rc = ok ? 0 : 1;
            break;
        }
        window.Swap();
    }
    SceneManager::Shutdown();
    PlayerPrefs::Close();
    std::filesystem::remove_all(saveDir);
    return rc;
}

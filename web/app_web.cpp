// The page's run of the game: the browser backend owns the loop and the canvas (portrait
// on a phone, a portrait column on a laptop); each frame the renderer draws the active
// scene's main camera and the UI over it, as the desktop window does.
#include <emscripten.h>

#include <cmath>
#include <iostream>
#include <string>

#include "app/app.h"
#include "app/render_scale.h"
#include "app/replay.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/platform/ground_probe.h"
#include "engine/platform/web/web_platform.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/renderer.h"
#include "tools/showcase/render_demo.h"

namespace {
// While the town's settings page is open, a recorded run offers its file under it as a
// download (giantfall.replay), for a bug report.
void OfferRecording() {
    static int shown = -1;
    const int now = SceneManager::GetActiveScene().Find("SettingsPage") ? 1 : 0;
    if (now == shown) return;
    shown = now;
    // clang-format off
    EM_ASM(
        {
            var b = document.getElementById('recording');
            if (!b) {
                b = document.createElement('button');
                b.id = 'recording';
                b.textContent = 'Download the recording';
                b.style.cssText = 'position:fixed;left:50%;bottom:6%;transform:translateX(-50%);padding:10px 18px;' +
                                  'font:600 15px sans-serif;color:#10162b;background:#f2a33a;border:0;' +
                                  'border-radius:8px;display:none;z-index:2';
                b.onclick = function() {
                    Module._gf_web_flush_recording();
                    var data = FS.readFile('/tmp/giantfall.replay');
                    var a = document.createElement('a');
                    a.href = URL.createObjectURL(new Blob([data], {
                        type:
                            'text/plain'
                    }));
                    a.download = 'giantfall.replay';
                    document.body.appendChild(a);
                    a.click();
                    a.remove();
                };
                document.body.appendChild(b);
            }
            b.style.display = $0 ? 'block' : 'none';
        },
        now);
    // clang-format on
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void gf_web_flush_recording() { Replay::Flush(); }

int RunWindowed(const AppOptions& o) {
    WebPlatform::Config config;
    // Live as long as the page: the browser's loop never hands control back.
    static Renderer renderer;
    // The 3D scene's share of the canvas: kept in the save, or on the first visit chosen from
    // the frame rate as the desktop window chooses it (the UI stays at full resolution).
    // ?render-scale=S on the address sets it; a recorded run draws at full resolution.
    static RenderScaleChoice scaleChoice(o.renderScale, o.record.empty());
    std::string error;
    bool ok = WebPlatform::Run(
        config,
        [](int width, int height) {
            Scene& scene = SceneManager::GetActiveScene();
            renderer.SetViewport(width, height);
            renderer.RenderFrame(scene, Camera::main());
            if (const auto& ui = Renderer::uiSource())
                if (const UIDrawList* list = ui(scene, width, height)) renderer.DrawUI(*list);
            // The browser hands out frames at the pace the page's drawing allows, so the time
            // between two of the game's frames is what a frame costs (logic, drawing and the
            // GPU's share) or the display's own interval when it keeps up.
            if (scaleChoice.Observe(Time::unscaledDeltaTime)) {
                renderer.SetRenderScale(scaleChoice.scale());
                std::cerr << "giantfall: frames took " << (int)std::lround(scaleChoice.measuredSeconds() * 1000)
                          << " ms at full resolution; the 3D scene is drawn at " << scaleChoice.scale()
                          << " of it from now on\n";
            }
        },
        [&o](std::string& err) {
            if (!o.startProblem.empty()) {
                err = o.startProblem;
                return false;
            }
            if (!renderer.Init(err)) {
                err = "the renderer cannot start: " + err;
                return false;
            }
            renderer.SetRenderScale(scaleChoice.scale());
            Renderer::SetCurrent(&renderer);
            InstallPhysicsGroundProbe();  // blob shadows on the ground below, as on the desktop
            Application::headless = false;
            Audio::Start();
            std::cerr << "giantfall: " << renderer.description() << "\n";
            // The renderer's showcase, for checking a browser's WebGL2 apart from the game
            // (?scene=RenderDemo).
            SceneManager::RegisterBuilder("RenderDemo", BuildRenderDemo);
            if (!o.record.empty()) {
                std::string problem;
                if (Replay::StartRecording(o, problem))
                    Engine::AddFrameBeginHook(OfferRecording);
                else
                    std::cerr << "giantfall: " << problem << "\n";
            }
            SceneManager::LoadSceneNow(o.scene);
            return true;
        },
        error);
    if (!ok) {
        std::cerr << "giantfall: " << error << "\n";
        // The page says it too: a canvas alone would stay black.
        const std::string line = "Giantfall cannot start: " + error + ".";
        // clang-format off
        EM_ASM(
            {
                var l = document.getElementById('loading');
                if (l) l.style.display = 'none';
                var e = document.getElementById('error');
                if (e) {
                    e.textContent = UTF8ToString($0);
                    var a = document.createElement('a');
                    a.href = location.pathname;
                    a.textContent = 'Open the town';
                    a.style.color = '#f2a33a';
                    e.appendChild(a);
                    e.style.flexDirection = 'column';
                    e.style.display = 'flex';
                }
            },
            line.c_str());
        // clang-format on
        return 1;
    }
    return 0;
}

// Read by the page's test to walk the town: the active scene's name, and the world position
// of its active object of that name (axis 0, 1, 2; 0 when there is none).
extern "C" EMSCRIPTEN_KEEPALIVE const char* gf_web_scene() {
    static std::string name;
    name = SceneManager::GetActiveScene().name();
    return name.c_str();
}
// The 3D scene's share of the canvas the renderer draws at now.
extern "C" EMSCRIPTEN_KEEPALIVE float gf_web_render_scale() {
    const Renderer* r = Renderer::current();
    return r ? r->renderScale() : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE float gf_web_position(const char* object, int axis) {
    GameObject* go = SceneManager::GetActiveScene().Find(object ? object : "");
    if (!go || axis < 0 || axis > 2) return 0;
    return go->transform()->position()[axis];
}

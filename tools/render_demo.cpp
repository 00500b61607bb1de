// Renders the renderer's showcase scene in a window, or offscreen to a PNG:
//   SDL_VIDEODRIVER=offscreen render_demo --screenshot docs/demo.png --frames 40
// Options: --size WxH (default 540x960), --frames N, --screenshot FILE.
#include "tools/showcase/render_demo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/app.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "tools/showcase/demo_ui.h"
#include "tools/tool_window.h"

// Returns 0 on success, 1 when the window cannot be opened or the picture cannot be written, and 2
// for bad arguments.
int main(int argc, char** argv) {
    int w = 540, h = 960;
    // Zero or less means no limit: without a screenshot the loop then runs until the window is
    // closed.
    long frames = -1;
    std::string shot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails this test and ends in the usage message.
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                std::cerr << "render_demo: --size wants WxH\n";
                return 2;
            }
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::atol(argv[++i]);
        } else if (a == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else {
            std::cerr << "usage: render_demo [--size WxH] [--frames N] [--screenshot FILE]\n";
            return 2;
        }
    }
    SdlWindow window;
    Renderer r;
    if (!tool::OpenWindow("render_demo", {.width = w, .height = h, .title = "Giantfall renderer demo"}, window, r))
        return 1;
    std::cerr << "render_demo: video driver " << window.videoDriver() << "\n";
    AppInstall();
    Engine::Reset();
    tool::FitScreen(window);
    GF_RUN_INSTALL(RenderDemo);
    // The builder has to be registered before the load below, which finds it by this name.
    SceneManager::RegisterBuilder("RenderDemo", BuildRenderDemoWithUI);
    SceneManager::LoadSceneNow("RenderDemo");
    // A screenshot needs a frame to be taken on, so without a usable count it is the first.
    if (!shot.empty() && frames <= 0) frames = 1;
    UIDrawList panel;
    bool quit = false;
    for (long f = 1; !quit; ++f) {
        for (const PlatformEvent& e : window.Poll()) {
            if (e.type == PlatformEvent::Quit) quit = true;
            if (e.type == PlatformEvent::Resized) {
                Screen::width = e.width;
                Screen::height = e.height;
            }
        }
        // Drawable pixels can outnumber window units on a high-density display, so the viewport
        // and the UI are sized from these.
        Screen::width = window.drawableWidth();
        Screen::height = window.drawableHeight();
        // The step is fixed, not measured, so frame 40 shows the scene after 40/60 s, about 0.67
        // s, however slow the machine is.
        Engine::Frame(1.0f / 60.0f);
        r.SetViewport(Screen::width, Screen::height);
        Scene& scene = SceneManager::GetActiveScene();
        r.RenderFrame(scene, Camera::main());
        const UIDrawList* ui = nullptr;
        if (const auto& src = Renderer::uiSource()) ui = src(scene, Screen::width, Screen::height);
        // The fallback panel is used when no UI source is set or the source returns null. The list
        // outlives the frame, so it is cleared before being filled again.
        if (!ui) {
            panel.Clear();
            BuildDemoPanel(panel, Screen::width, Screen::height);
            ui = &panel;
        }
        r.DrawUI(*ui);
        // The pixels are read before Swap, after which the back buffer's content is undefined.
        if (!shot.empty() && f == frames) {
            bool ok = WritePNG(shot, r.ReadPixels());
            std::cerr << "render_demo: " << (ok ? "wrote " : "cannot write ") << shot << "\n";
            SceneManager::Shutdown();
            return ok ? 0 : 1;
        }
        window.Swap();
        if (frames > 0 && f >= frames) break;
    }
    // Shut down while the window and renderer, both locals of main, still exist; they are
    // destroyed on return.
    SceneManager::Shutdown();
    return 0;
}

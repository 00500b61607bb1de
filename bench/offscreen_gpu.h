#pragma once
// A hidden window on SDL's offscreen driver with the renderer ready to draw into it, for the
// benchmarks that count GPU work (no display needed; the sound device, if any, is the dummy one).
#include <cstdlib>
#include <string>

#include "engine/platform/sdl/window.h"
#include "engine/render/renderer.h"

struct OffscreenGpu {
    SdlWindow window;
    Renderer renderer;
    bool ok = false;
    std::string error;
    OffscreenGpu(int width, int height) {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.hidden = true;
        o.vsync = false;
        ok = window.Open(o, error) && renderer.Init(error);
    }
};

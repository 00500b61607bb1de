#pragma once
// What the picture tools share: a window (offscreen under SDL_VIDEODRIVER=offscreen) with the
// renderer started in it, and the screen sized to it.
#include <iostream>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/renderer.h"

namespace tool {
// Opens `window` and starts `renderer` in it; false, with the reason on stderr after the
// tool's name, when either fails.
inline bool OpenWindow(const char* tool, const WindowOptions& wo, SdlWindow& window, Renderer& renderer) {
    std::string err;
    if (!window.Open(wo, err)) {
        std::cerr << tool << ": " << err << "\n";
        return false;
    }
    if (!renderer.Init(err)) {
        std::cerr << tool << ": the renderer cannot start: " << err << "\n";
        return false;
    }
    return true;
}

// The screen is the window's drawable area.
inline void FitScreen(const SdlWindow& window) {
    Screen::width = window.drawableWidth();
    Screen::height = window.drawableHeight();
}
}  // namespace tool

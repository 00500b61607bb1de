#pragma once
// The browser backend (emscripten html5.h): the page's canvas with a WebGL2 context,
// touch, mouse and keys fed to Input, canvas size following the page and its device
// pixel ratio, page visibility as pause/resume, WebAudio output, vibration, and the
// preference store kept in the browser's persistent storage. The browser owns the loop:
// Run hands each animation frame to Engine::Frame and never returns.
#include <functional>
#include <string>

namespace WebPlatform {

struct Config {
    std::string canvas = "#canvas";
    float maxPixelRatio = 3.0f;  // beyond this a phone's GPU pays for pixels nobody sees
};

// Draws the canvas after each frame's logic (null: a cleared canvas).
using PresentFn = std::function<void(int width, int height)>;

// Runs once the GL context is current and Screen has the canvas size, before the first
// frame (renderer set-up, the first scene); false with a reason stops the start.
using StartFn = std::function<bool(std::string& error)>;

// Sets up the canvas, GL, input, audio and vibration, then starts the browser's frame
// loop. Returns only when the game cannot start (no WebGL2, `start` failed), with the
// reason in `error`.
bool Run(const Config& config, PresentFn present, StartFn start, std::string& error);

// Counters the page and its test read through window.giantfall.
int primaryPresses();  // frames in which the primary pointer went down
long framesRun();

// Asks the page to copy the in-memory files of the store folder to persistent storage.
// Coalesces: a request while one copy runs makes one more copy after it.
void RequestStoreSync();

}  // namespace WebPlatform

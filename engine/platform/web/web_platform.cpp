#include "engine/platform/web/web_platform.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"

namespace {

struct Page {
    WebPlatform::Config config;
    WebPlatform::PresentFn present;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    int width = 0, height = 0;  // canvas pixels
    double scale = 1;           // canvas pixels per CSS pixel
    double origin[2] = {};      // the canvas's top-left corner in the window, CSS pixels
    double lastMs = 0;
    double nextDueMs = 0;  // when the next frame is due at the game's target rate
    bool paused = false;
    bool firstFramePresented = false;
    long touchId = -1;  // the touch that acts as the pointer; others are ignored
    bool mouseDown = false;
    int presses = 0;
    Vector3 lastPress;
    long frames = 0;
};
Page& page() {
    static Page p;
    return p;
}

// Where the canvas sits in the window (CSS pixels), for events that arrive on the page.
// clang-format off
EM_JS(void, gf_canvas_origin, (const char* selector, double* out), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
});
// clang-format on

// Canvas pixels, origin bottom-left, from CSS pixels relative to the canvas.
void toPixels(double cssX, double cssY, float& x, float& y) {
    Page& p = page();
    x = (float)(cssX * p.scale);
    y = (float)(p.height - cssY * p.scale);
}

void fitCanvas() {
    Page& p = page();
    gf_canvas_origin(p.config.canvas.c_str(), p.origin);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(p.config.canvas.c_str(), &cssW, &cssH);
    if (cssW < 1 || cssH < 1) return;
    double dpr = emscripten_get_device_pixel_ratio();
    if (!(dpr > 0)) dpr = 1;
    if (dpr > p.config.maxPixelRatio) dpr = p.config.maxPixelRatio;
    int w = (int)std::lround(cssW * dpr), h = (int)std::lround(cssH * dpr);
    p.scale = dpr;
    if (w == p.width && h == p.height) return;
    p.width = w;
    p.height = h;
    emscripten_set_canvas_element_size(p.config.canvas.c_str(), w, h);
    Screen::width = w;
    Screen::height = h;
    // Phones count 160 pixels per inch at a pixel ratio of 1.
    Screen::dpi = (float)(160.0 * dpr);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitCanvas();
    return EM_FALSE;
}

void setPaused(bool paused) {
    Page& p = page();
    if (p.paused == paused) return;
    p.paused = paused;
    Engine::Pause(paused);
    if (paused) PlayerPrefs::Retry();  // writes waiting for storage get one more try
    // The hidden page gets no frames; the first one back must not replay the time away.
    p.lastMs = emscripten_get_now();
    // clang-format off
    EM_ASM({ if (Module.gfAudioSetPaused) Module.gfAudioSetPaused($0); }, paused ? 1 : 0);
    // clang-format on
    if (paused) WebPlatform::RequestStoreSync();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    setPaused(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    Page& p = page();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        float x, y;
        toPixels(t.targetX, t.targetY, x, y);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (p.touchId >= 0) continue;
            p.touchId = t.identifier;
            Input::QueuePointerDown(0, x, y);
        } else if (t.identifier == p.touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                Input::QueuePointerMove(x, y);
            } else {
                Input::QueuePointerMove(x, y);
                Input::QueuePointerUp(0);
                p.touchId = -1;
            }
        }
    }
    // Handled here: no scrolling, no zoom, no emulated mouse events after the touch.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    Page& p = page();
    float x, y;
    // Up and move come from the whole page: measure from the canvas, not the event's target.
    toPixels(e->clientX - p.origin[0], e->clientY - p.origin[1], x, y);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return e->button == 2 ? EM_TRUE : EM_FALSE;
            p.mouseDown = true;
            Input::QueuePointerDown(0, x, y);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button == 2) {
                // The secondary button only matters on release: a press just before it.
                Input::QueuePointerDown(1, x, y);
                Input::QueuePointerUp(1);
                return EM_TRUE;
            }
            if (e->button != 0 || !p.mouseDown) return EM_FALSE;
            p.mouseDown = false;
            Input::QueuePointerMove(x, y);
            Input::QueuePointerUp(0);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            Input::QueuePointerMove(x, y);
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

// The development keys of the game (reload, forced titan moves) work on a laptop too.
KeyCode keyOf(const EmscriptenKeyboardEvent* e) {
    const char* k = e->key;
    if (k[0] && !k[1] && std::isalpha((unsigned char)k[0]))
        return Input::KeyFromName(std::string(1, (char)std::toupper((unsigned char)k[0])));
    if (!std::strcmp(k, " ")) return KeyCode::Space;
    if (!std::strcmp(k, "Enter")) return KeyCode::Return;
    if (!std::strcmp(k, "Escape")) return KeyCode::Escape;
    if (!std::strcmp(k, "ArrowLeft")) return KeyCode::LeftArrow;
    if (!std::strcmp(k, "ArrowRight")) return KeyCode::RightArrow;
    if (!std::strcmp(k, "ArrowUp")) return KeyCode::UpArrow;
    if (!std::strcmp(k, "ArrowDown")) return KeyCode::DownArrow;
    return KeyCode::None;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (e->repeat || e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
    KeyCode k = keyOf(e);
    if (k == KeyCode::None) return EM_FALSE;
    Input::QueueKey(k, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
}

void frame() {
    Page& p = page();
    if (Engine::quitRequested()) {
        emscripten_cancel_main_loop();
        return;
    }
    double now = emscripten_get_now();
    // The browser calls at the display's rate (90, 120 Hz on many phones); the game's
    // per-frame smoothing is tuned for the rate it asks for, so frames past it are skipped.
    if (Time::targetFrameRate > 0) {
        double budget = 1000.0 / Time::targetFrameRate;
        // A quarter frame of slack: callbacks come a little early or late around the display.
        if (now < p.nextDueMs - budget / 4) return;
        p.nextDueMs += budget;
        if (p.nextDueMs < now) p.nextDueMs = now + budget;
    }
    double dt = (now - p.lastMs) / 1000.0;
    p.lastMs = now;
    if (dt < 0) dt = 0;
    fitCanvas();
    Engine::Frame((float)dt);
    // Input still holds this frame's state until the next one begins.
    if (Input::GetMouseButtonDown(0)) {
        ++p.presses;
        p.lastPress = Input::mousePosition();
    }
    emscripten_webgl_make_context_current(p.gl);
    if (p.present) {
        p.present(p.width, p.height);
    } else {
        glViewport(0, 0, p.width, p.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ++p.frames;
    if (!p.firstFramePresented) {
        p.firstFramePresented = true;
        // clang-format off
        EM_ASM({ if (Module.gfFirstFrame) Module.gfFirstFrame(); });
        // clang-format on
    }
}

// A phone's browser tells what it runs on only through its user agent and touch screen.
// clang-format off
EM_JS(int, gf_is_android, (), { return /Android/i.test(navigator.userAgent || '') ? 1 : 0; });
// clang-format on
void knowAndroid() { Application::isAndroid = gf_is_android() != 0; }
// clang-format off
EM_JS(int, gf_has_touch, (), { return (navigator.maxTouchPoints || 0) > 0 || ('ontouchstart' in window) ? 1 : 0; });
// clang-format on

bool createContext(std::string& error) {
    Page& p = page();
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_FALSE;
    a.antialias = EM_TRUE;
    a.premultipliedAlpha = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.failIfMajorPerformanceCaveat = EM_FALSE;
    // The renderer uses WebGL2 alone; turning on every extension the browser offers costs a
    // round trip to its GPU process for each.
    a.enableExtensionsByDefault = EM_FALSE;
    p.gl = emscripten_webgl_create_context(p.config.canvas.c_str(), &a);
    if (p.gl <= 0) {
        error = "this browser gives the page no WebGL2 context";
        return false;
    }
    emscripten_webgl_make_context_current(p.gl);
    return true;
}

}  // namespace

// Known from program start: the game's start-up sets the save up before the page runs.
GF_INSTALL(WebAndroid) { knowAndroid(); }

namespace WebPlatform {

int primaryPresses() { return page().presses; }
long framesRun() { return page().frames; }

bool Run(const Config& config, PresentFn present, StartFn start, std::string& error) {
    Page& p = page();
    p.config = config;
    p.present = std::move(present);
    Application::isAndroid = gf_is_android() != 0;
    Application::isMobilePlatform = gf_has_touch() != 0;
    // The canvas is given its size before the context is made, so the drawing buffer is made
    // once at that size (resizing it after costs the GPU process a second one).
    fitCanvas();
    if (!createContext(error)) return false;
    if (start && !start(error)) return false;

    const char* c = p.config.canvas.c_str();
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_touchstart_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(c, nullptr, EM_FALSE, onMouse);
    // Up and move on the whole page, so a drag that leaves the canvas still ends.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);

    Log::Info("web: canvas " + std::to_string(p.width) + "x" + std::to_string(p.height) + ", WebGL2");
    p.lastMs = emscripten_get_now();
    // 0: the browser's own frame rate (requestAnimationFrame); the game asks for 60.
    emscripten_set_main_loop(frame, 0, 1);
    return true;
}

}  // namespace WebPlatform

// Read by the page (window.giantfall) and by its test.
extern "C" EMSCRIPTEN_KEEPALIVE int gf_web_primary_presses() { return WebPlatform::primaryPresses(); }
extern "C" EMSCRIPTEN_KEEPALIVE int gf_web_frames() { return (int)WebPlatform::framesRun(); }
// The pointer as the game sees it now: x, y in its pixels, and whether it is held (0/1).
extern "C" EMSCRIPTEN_KEEPALIVE float gf_web_pointer(int axis) {
    Vector3 p = Input::mousePosition();
    return axis == 0 ? p.x : axis == 1 ? p.y : (Input::GetMouseButton(0) ? 1.0f : 0.0f);
}
// Where the game saw the last press, in its pixels (origin bottom-left): axis 0 is x, 1 is y.
extern "C" EMSCRIPTEN_KEEPALIVE float gf_web_last_press(int axis) {
    return axis == 0 ? page().lastPress.x : page().lastPress.y;
}

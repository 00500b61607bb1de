#pragma once
// The desktop window on SDL2: a resizable portrait window with an OpenGL ES 3.0 context
// (desktop GL 3.3 core as a fallback), and SDL's events turned into the game's terms:
// one primary pointer (the first touch or the left mouse button, pixels from the bottom
// left), right-button releases, keys, focus loss and return, resizes and quit.
// The game sees a column of the opening size's aspect: a resize snaps the window back to
// that aspect (the largest such window inside the size asked for), and where it cannot
// (full screen, maximised) the column is centred with black bars. Pointer positions and
// sizes are the column's.
#include <functional>
#include <string>
#include <vector>

struct WindowOptions {
    int width = 540, height = 960;
    std::string title = "Giantfall";
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;
    // Desktop GL 3.3 core first (ES 3.0 as the fallback): the same shaders run on both.
    bool preferDesktopGL = false;
    // Told the column's size (as column() gives it) once the window exists, before its GL
    // context is made (loading the driver takes most of the opening).
    std::function<void(int width, int height)> created = nullptr;
};

// A rectangle of drawable pixels, the lower-left corner at x, y.
struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The largest centred rectangle of aspect width/height `aspect` inside a drawable area.
ViewRect FitColumn(int drawableWidth, int drawableHeight, float aspect);

struct PlatformEvent {
    enum Type {
        PointerDown,
        PointerMove,
        PointerUp,
        RightButtonUp,
        KeyDown,
        KeyUp,
        FocusLost,
        FocusGained,
        Resized,
        Quit
    };
    Type type = Quit;
    float x = 0, y = 0;         // pointer, drawable pixels with the origin at the bottom left
    std::string key;            // key name: "A", "R", "Space", "Escape", "Return", "LeftArrow", ...
    int width = 0, height = 0;  // Resized: the new column size
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;

    // False with one line in `error` when no window or context can be had. Without a
    // display this fails rather than silently falling back to SDL's offscreen driver, which
    // is only used when SDL_VIDEODRIVER asks for it.
    bool Open(const WindowOptions& o, std::string& error);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // Everything that happened since the last call, in order.
    std::vector<PlatformEvent> Poll();
    void Swap();
    // Makes this window's GL context the current one (several windows in one process).
    void MakeCurrent();

    int drawableWidth() const { return dw_; }
    int drawableHeight() const { return dh_; }
    // Where the game draws inside the drawable area (see the top of this file).
    const ViewRect& column() const { return column_; }
    // Full screen on the desktop's own resolution, or back to the window.
    void ToggleFullscreen();
    bool fullscreen() const;
    const std::string& videoDriver() const { return driver_; }
    bool offscreen() const { return driver_ == "offscreen" || driver_ == "dummy"; }
    bool contextIsES() const { return es_; }

    // True when the environment asks for SDL's offscreen video driver (CI, screenshots).
    static bool OffscreenRequested();

private:
    void UpdateSize();
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    // A user's resize: back to the aspect, inside the size asked for.
    void SnapToAspect();
    int dw_ = 0, dh_ = 0, ww_ = 0, wh_ = 0;
    float aspect_ = 9.0f / 16.0f;
    ViewRect column_;
    std::string driver_;
    bool es_ = true;
    bool sdlInit_ = false;
    long long primaryFinger_ = -1;
    bool mouseDown_ = false;
};

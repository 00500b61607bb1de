/*
 * Owns an SDL window with its OpenGL context and turns SDL's event queue into PlatformEvents. Open
 * starts the video subsystem, then creates window and context together, and Close undoes whatever
 * part of that succeeded. UpdateSize keeps the window size in points, the drawable size in pixels
 * and the centred column of the wanted aspect; Poll uses all three to place pointer events
 * relative to that column. Mouse and touch share one pointer, and whichever is pressed first holds
 * it until released.
 */
#include "engine/platform/sdl/window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Only the arrows are renamed: "Left" becomes "LeftArrow", while "A" or "Escape" pass through. A
// key SDL has no name for gives an empty string.
std::string KeyName(SDL_Keycode k) {
    std::string n = SDL_GetKeyName(k);
    if (n == "Left" || n == "Right" || n == "Up" || n == "Down") n += "Arrow";
    return n;
}

const char* kNoDisplay = "no display found; run with --headless, or set SDL_VIDEODRIVER=offscreen to render offscreen";

PlatformEvent Event(PlatformEvent::Type t) {
    PlatformEvent e;
    e.type = t;
    return e;
}

}  // namespace

// Largest centred rectangle of the given aspect (width over height) inside dw x dh. With 9:16,
// 1920x1080 gives a 608 wide column at x 656, and 720x1600 gives a 1280 high one at y 160. The
// half pixel of slack keeps rounding alone from cutting off a one-pixel bar; a size or aspect of
// zero or less returns the whole area.
ViewRect FitColumn(int dw, int dh, float aspect) {
    ViewRect r{0, 0, dw, dh};
    if (dw <= 0 || dh <= 0 || aspect <= 0) return r;
    if ((float)dw > (float)dh * aspect + 0.5f) {
        r.width = std::max(1, (int)std::lround((float)dh * aspect));
        r.x = (dw - r.width) / 2;
    } else if ((float)dh > (float)dw / aspect + 0.5f) {
        r.height = std::max(1, (int)std::lround((float)dw / aspect));
        r.y = (dh - r.height) / 2;
    }
    return r;
}

bool SdlWindow::OffscreenRequested() {
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return v && (std::strcmp(v, "offscreen") == 0 || std::strcmp(v, "dummy") == 0);
}

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const WindowOptions& o, std::string& error) {
    const bool wantOffscreen = OffscreenRequested();
    // Fixed for this opening: later resizes fit the column to this ratio, not to the new window
    // shape. The height test avoids a division by zero.
    aspect_ = o.height > 0 ? (float)o.width / (float)o.height : 9.0f / 16.0f;
    // Phones deliver touches; desktop mice are the finger. Neither should echo as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__linux__) && !defined(__ANDROID__)
    // With nothing to connect to, SDL's probing only prints noise before failing.
    if (!wantOffscreen && !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        error = kNoDisplay;
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error =
            wantOffscreen ? std::string("cannot start SDL's offscreen video driver: ") + SDL_GetError() : kNoDisplay;
        return false;
    }
    // From here on Close has a subsystem start to undo, which the early exits below rely on.
    sdlInit_ = true;
    const char* drv = SDL_GetCurrentVideoDriver();
    driver_ = drv ? drv : "";
    // SDL can settle on a driver without a display by itself; unless the environment asked for
    // one, that counts as having no display.
    if ((driver_ == "offscreen" || driver_ == "dummy") && !wantOffscreen) {
        error = kNoDisplay;
        Close();
        return false;
    }

    // Two attempts may each create a window, but the created callback must run only once.
    bool told = false;
    // SDL chooses the window's pixel format from the GL attributes, so they are set before the
    // window is created. For the same reason a failed context also discards its window, and the
    // other profile starts with a new one. On failure window_ is null again; on success both
    // handles and es_ are set.
    auto tryContext = [&](bool es) -> bool {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
        SDL_Window* w =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
        if (!w) return false;
        window_ = w;
        // Runs while the window exists but has no context yet, so the callback must not make GL
        // calls. UpdateSize comes first because the callback receives the column's size, not the
        // window's.
        if (o.created && !told) {
            told = true;
            UpdateSize();
            o.created(column_.width, column_.height);
        }
        SDL_GLContext c = SDL_GL_CreateContext(w);
        if (!c) {
            SDL_DestroyWindow(w);
            window_ = nullptr;
            return false;
        }
        context_ = c;
        es_ = es;
        return true;
    };
    const bool first = !o.preferDesktopGL;
    // The preferred profile goes first, ES 3.0 unless desktop GL is asked for, and core 3.3 is the
    // alternative; the second attempt runs only if the first fails.
    if (!tryContext(first) && !tryContext(!first)) {
        // The SDL error is read before Close, whose own SDL calls could replace it.
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        Close();
        return false;
    }
    // The swap interval applies to the current context, so the context is made current first.
    SDL_GL_MakeCurrent((SDL_Window*)window_, (SDL_GLContext)context_);
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    UpdateSize();
    return true;
}

// Context, window and subsystem go in the reverse order of their creation. Handles and flag are
// cleared, so the destructor can run after an explicit Close without releasing anything twice.
void SdlWindow::Close() {
    if (context_) SDL_GL_DeleteContext((SDL_GLContext)context_);
    if (window_) SDL_DestroyWindow((SDL_Window*)window_);
    context_ = window_ = nullptr;
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlInit_ = false;
}

// Needs an open window. On high-density displays the drawable has more pixels than the window has
// points, so both are kept; if SDL reports no drawable size, one pixel per point is assumed.
void SdlWindow::UpdateSize() {
    SDL_Window* w = (SDL_Window*)window_;
    SDL_GetWindowSize(w, &ww_, &wh_);
    SDL_GL_GetDrawableSize(w, &dw_, &dh_);
    if (dw_ <= 0 || dh_ <= 0) {
        dw_ = ww_;
        dh_ = wh_;
    }
    column_ = FitColumn(dw_, dh_, aspect_);
}

bool SdlWindow::fullscreen() const {
    return window_ && (SDL_GetWindowFlags((SDL_Window*)window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::ToggleFullscreen() {
    if (!window_) return;
    SDL_SetWindowFullscreen((SDL_Window*)window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Refreshed at once so the column is up to date before the resize event is polled.
    UpdateSize();
}

// Shrinks the side that is too long: at 9:16 a window dragged to 800x1280 becomes 720x1280.
// Fullscreen and maximized windows keep their size and show the column inside it.
void SdlWindow::SnapToAspect() {
    SDL_Window* w = (SDL_Window*)window_;
    if (!w || (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) return;
    int nw = 0, nh = 0;
    SDL_GetWindowSize(w, &nw, &nh);
    // The largest window of the aspect inside the size asked for: never taller than the
    // screen the player dragged it on.
    const ViewRect fit = FitColumn(nw, nh, aspect_);
    // A difference of one is tolerated, since rounding to whole points would otherwise keep asking
    // for new sizes.
    if (std::abs(fit.width - nw) > 1 || std::abs(fit.height - nh) > 1) SDL_SetWindowSize(w, fit.width, fit.height);
}

void SdlWindow::MakeCurrent() {
    if (window_) SDL_GL_MakeCurrent((SDL_Window*)window_, (SDL_GLContext)context_);
}

void SdlWindow::Swap() {
    if (!window_) return;
    // The offscreen driver draws into a pbuffer, whose swap neither shows nor flushes
    // anything: a software driver would keep binning frames and draw only some of them.
    // A window's swap hands the frame to the driver; so does this flush. Elsewhere the swap
    // does it (and an explicit flush can cost a tile-based GPU a resolve).
    if (driver_ == "offscreen") glFlush();
    SDL_GL_SwapWindow((SDL_Window*)window_);
}

// Drains the queue and returns the events in arrival order. Pointer positions are pixels from the
// column's bottom-left corner and are not clamped, so a press beside the column can be negative or
// beyond its width.
std::vector<PlatformEvent> SdlWindow::Poll() {
    std::vector<PlatformEvent> out;
    auto pointer = [&](PlatformEvent::Type t, float x, float y) {
        PlatformEvent e;
        e.type = t;
        e.x = x;
        e.y = y;
        out.push_back(e);
    };
    // Window points to drawable pixels, flipped so y grows upwards, from the column's corner.
    auto fromMouse = [&](int mx, int my, float& x, float& y) {
        // For a 1920x1080 window at one pixel per point with its column at x 656, a mouse at (960,
        // 270) becomes (304, 810).
        float sx = ww_ > 0 ? (float)dw_ / (float)ww_ : 1.0f, sy = wh_ > 0 ? (float)dh_ / (float)wh_ : 1.0f;
        x = (float)mx * sx - (float)column_.x;
        y = (float)dh_ - (float)my * sy - (float)column_.y;
    };
    // SDL gives finger positions as fractions of the window, so they scale straight to drawable
    // pixels without the points ratio.
    auto fromFinger = [&](PlatformEvent::Type t, float fx, float fy) {
        pointer(t, fx * (float)dw_ - (float)column_.x, (1 - fy) * (float)dh_ - (float)column_.y);
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        float x = 0, y = 0;
        switch (ev.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                out.push_back(Event(PlatformEvent::Quit));
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                out.push_back(Event(PlatformEvent::FocusLost));
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                out.push_back(Event(PlatformEvent::FocusGained));
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    // Losing focus and being minimized can both arrive for one action, so the
                    // receiver may get FocusLost twice in a row.
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        out.push_back(Event(PlatformEvent::FocusLost));
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        out.push_back(Event(PlatformEvent::FocusGained));
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: {
                        // SIZE_CHANGED also covers sizes set by the program, so only RESIZED
                        // snaps. Snapping comes before UpdateSize so that the reported column
                        // reflects the corrected window.
                        if (ev.window.event == SDL_WINDOWEVENT_RESIZED) SnapToAspect();
                        UpdateSize();
                        PlatformEvent e;
                        e.type = PlatformEvent::Resized;
                        e.width = column_.width;
                        e.height = column_.height;
                        out.push_back(e);
                        break;
                    }
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events SDL synthesizes from touches are dropped here as well, or one tap
                // could count twice.
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                if (ev.button.button == SDL_BUTTON_LEFT && primaryFinger_ < 0) {
                    mouseDown_ = true;
                    fromMouse(ev.button.x, ev.button.y, x, y);
                    pointer(PlatformEvent::PointerDown, x, y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                fromMouse(ev.button.x, ev.button.y, x, y);
                // A release counts only if its press was taken: a click begun while a finger held
                // the pointer ends without a PointerUp. The right button reports its release alone
                // and has no such pairing.
                if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    pointer(PlatformEvent::PointerUp, x, y);
                } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                    pointer(PlatformEvent::RightButtonUp, x, y);
                }
                break;
            case SDL_MOUSEMOTION:
                // Moves are passed on even with no button down, but not while a finger is the
                // pointer.
                if (ev.motion.which == SDL_TOUCH_MOUSEID || primaryFinger_ >= 0) break;
                fromMouse(ev.motion.x, ev.motion.y, x, y);
                pointer(PlatformEvent::PointerMove, x, y);
                break;
            case SDL_FINGERDOWN:
                // Only the first finger down is the pointer; others are ignored until it lifts.
                if (primaryFinger_ < 0 && !mouseDown_) {
                    // A negative value means no finger. When this one lifts, a finger already
                    // resting on the screen does not take over; the next pointer needs a new
                    // touch.
                    primaryFinger_ = (long long)ev.tfinger.fingerId;
                    fromFinger(PlatformEvent::PointerDown, ev.tfinger.x, ev.tfinger.y);
                }
                break;
            case SDL_FINGERMOTION:
                if ((long long)ev.tfinger.fingerId == primaryFinger_)
                    fromFinger(PlatformEvent::PointerMove, ev.tfinger.x, ev.tfinger.y);
                break;
            case SDL_FINGERUP:
                // Lifting any other finger leaves the pointer down.
                if ((long long)ev.tfinger.fingerId == primaryFinger_) {
                    primaryFinger_ = -1;
                    fromFinger(PlatformEvent::PointerUp, ev.tfinger.x, ev.tfinger.y);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key gives one KeyDown, without the system's auto-repeat.
                if (ev.key.repeat) break;
                PlatformEvent e;
                e.type = ev.type == SDL_KEYDOWN ? PlatformEvent::KeyDown : PlatformEvent::KeyUp;
                // The name comes from the keycode, which follows the keyboard layout rather than
                // the key's physical place.
                e.key = KeyName(ev.key.keysym.sym);
                out.push_back(e);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

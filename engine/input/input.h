#pragma once
// Pointer, keys and axes as the game reads them, one consistent state per frame.
// Platforms (SDL window, browser) and scripts (tests, the console, the autoplay bot)
// feed events through the Queue* calls; each frame takes at most one press or release
// per button from the queue, so a tap shows as down in one frame and up in the next.
#include <functional>
#include <string>

#include "engine/math/math.h"

enum class KeyCode {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Space,
    Escape,
    Return,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Count
};

class Input {
public:
    // Buttons: 0 is the primary pointer (left button or first touch), 1 the secondary.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Pointer position in pixels, origin bottom-left.
    static Vector3 mousePosition();
    static bool GetKeyDown(KeyCode k);
    static bool GetKey(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    // "Mouse X"/"Mouse Y": pointer movement this frame (0.1 per pixel);
    // "Horizontal"/"Vertical": an axis source (the virtual joystick) or the arrow keys.
    static float GetAxis(const std::string& name);
    static float GetAxisRaw(const std::string& name) { return GetAxis(name); }
    static int touchCount();

    static void SetAxisSource(const std::string& name, std::function<float()> source);
    static void ClearAxisSource(const std::string& name);

    // Event feed.
    static void QueuePointerDown(int button, float x, float y);
    static void QueuePointerMove(float x, float y);
    static void QueuePointerUp(int button);
    static void QueueKey(KeyCode k, bool down);
    static KeyCode KeyFromName(const std::string& name);  // "R", "Space", ...; None when unknown
    static std::string KeyName(KeyCode k);                // the name KeyFromName reads back

    // Every event as it is queued, for a recorder (one observer; nullptr removes it).
    struct QueuedEvent {
        enum Kind { Down, Move, Up, Key } kind;
        int button = 0;
        float x = 0, y = 0;
        KeyCode key = KeyCode::None;
        bool keyDown = false;
    };
    static void SetQueueObserver(std::function<void(const QueuedEvent&)> fn);

    // Called at the start of every frame by the engine.
    static void BeginFrame();
    static void Reset();
};

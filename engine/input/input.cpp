/*
 * Turns a stream of queued pointer and key events into one steady snapshot per frame. The Queue
 * calls only tell the observer and append to the queue; BeginFrame later applies events in order
 * to the shared State, which the getters read. Calls made between two BeginFrame calls therefore
 * don't change what the getters return until the next one. Axis values are computed on demand from
 * a registered source, or else from that same snapshot.
 */
#include "engine/input/input.h"

#include <cctype>
#include <deque>
#include <unordered_map>

#include "engine/core/engine.h"

namespace {
using Event = Input::QueuedEvent;

// `held` lasts from press to release, while `down` and `up` are true just for the frame in which
// the change was applied. The key arrays follow the same scheme and are indexed by KeyCode.
struct State {
    std::deque<Event> queue;
    bool held[2] = {}, down[2] = {}, up[2] = {};
    Vector3 pos, prevPos;
    bool keyHeld[(int)KeyCode::Count] = {}, keyDownNow[(int)KeyCode::Count] = {}, keyUpNow[(int)KeyCode::Count] = {};
    std::unordered_map<std::string, std::function<float()>> axes;
};
State& st() {
    static State s;
    return s;
}

// Kept apart from State, so Reset leaves a registered observer in place.
std::function<void(const Input::QueuedEvent&)>& observer() {
    static std::function<void(const Input::QueuedEvent&)> fn;
    return fn;
}
void observe(Input::QueuedEvent e) {
    if (observer()) observer()(e);
}

}  // namespace

bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 2 && st().down[b]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 2 && st().held[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 2 && st().up[b]; }
Vector3 Input::mousePosition() { return st().pos; }
// The key indexes the array directly, so it must be below KeyCode::Count.
bool Input::GetKeyDown(KeyCode k) { return st().keyDownNow[(int)k]; }
bool Input::GetKey(KeyCode k) { return st().keyHeld[(int)k]; }
bool Input::GetKeyUp(KeyCode k) { return st().keyUpNow[(int)k]; }
int Input::touchCount() { return st().held[0] ? 1 : 0; }

float Input::GetAxis(const std::string& name) {
    State& s = st();
    auto it = s.axes.find(name);
    // A registered source wins over the built-in axes; an empty function falls through to them.
    if (it != s.axes.end() && it->second) return it->second();
    // Moving from x = 100 to x = 130 within one frame reads as 3.0.
    if (name == "Mouse X") return (s.pos.x - s.prevPos.x) * 0.1f;
    if (name == "Mouse Y") return (s.pos.y - s.prevPos.y) * 0.1f;
    // Opposite keys held together cancel out to 0.
    if (name == "Horizontal")
        return (s.keyHeld[(int)KeyCode::RightArrow] || s.keyHeld[(int)KeyCode::D] ? 1.0f : 0.0f) -
               (s.keyHeld[(int)KeyCode::LeftArrow] || s.keyHeld[(int)KeyCode::A] ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (s.keyHeld[(int)KeyCode::UpArrow] || s.keyHeld[(int)KeyCode::W] ? 1.0f : 0.0f) -
               (s.keyHeld[(int)KeyCode::DownArrow] || s.keyHeld[(int)KeyCode::S] ? 1.0f : 0.0f);
    return 0.0f;
}

void Input::SetAxisSource(const std::string& name, std::function<float()> source) {
    st().axes[name] = std::move(source);
}
void Input::ClearAxisSource(const std::string& name) { st().axes.erase(name); }

void Input::QueuePointerDown(int button, float x, float y) {
    // The observer sees a single Down with its position, while the queue gets a Move first so that
    // mousePosition is already at the press point when the button reads as down.
    observe({Event::Down, button, x, y});
    st().queue.push_back({Event::Move, 0, x, y});
    st().queue.push_back({Event::Down, button, x, y});
}
void Input::QueuePointerMove(float x, float y) {
    const Event e{Event::Move, 0, x, y};
    observe(e);
    st().queue.push_back(e);
}
void Input::QueuePointerUp(int button) {
    const Event e{Event::Up, button};
    observe(e);
    st().queue.push_back(e);
}
void Input::QueueKey(KeyCode k, bool down) {
    Event e{Event::Key};
    e.key = k;
    e.keyDown = down;
    observe(e);
    st().queue.push_back(e);
}

void Input::SetQueueObserver(std::function<void(const QueuedEvent&)> fn) { observer() = std::move(fn); }

namespace {
// The keys named by a word rather than a letter, for both directions.
struct NamedKey {
    const char* name;
    KeyCode key;
};
constexpr NamedKey kNamedKeys[] = {{"Space", KeyCode::Space},           {"Escape", KeyCode::Escape},
                                   {"Return", KeyCode::Return},         {"LeftArrow", KeyCode::LeftArrow},
                                   {"RightArrow", KeyCode::RightArrow}, {"UpArrow", KeyCode::UpArrow},
                                   {"DownArrow", KeyCode::DownArrow}};
}  // namespace

std::string Input::KeyName(KeyCode k) {
    // Relies on A to Z being consecutive in KeyCode; KeyFromName does the reverse with the same
    // offset.
    if (k >= KeyCode::A && k <= KeyCode::Z) return std::string(1, (char)('A' + ((int)k - (int)KeyCode::A)));
    for (const NamedKey& n : kNamedKeys)
        if (n.key == k) return n.name;
    return "";
}

KeyCode Input::KeyFromName(const std::string& name) {
    // A single letter matches in either case, but the longer names must match exactly.
    if (name.size() == 1 && std::isalpha((unsigned char)name[0]))
        return (KeyCode)((int)KeyCode::A + (std::toupper((unsigned char)name[0]) - 'A'));
    for (const NamedKey& n : kNamedKeys)
        if (name == n.name) return n.key;
    return KeyCode::None;
}

void Input::BeginFrame() {
    State& s = st();
    // Saved before any move is applied, so the mouse axes cover the whole frame's movement.
    s.prevPos = s.pos;
    for (int b = 0; b < 2; ++b) s.down[b] = s.up[b] = false;
    for (int k = 0; k < (int)KeyCode::Count; ++k) s.keyDownNow[k] = s.keyUpNow[k] = false;
    bool buttonChanged[2] = {}, keyChanged[(int)KeyCode::Count] = {};
    // Moves are taken up to the next press/release that cannot happen in this frame.
    while (!s.queue.empty()) {
        Event e = s.queue.front();
        if (e.kind == Event::Move) {
            s.pos = {e.x, e.y, 0};
        } else if (e.kind == Event::Down || e.kind == Event::Up) {
            // Button numbers outside 0 and 1 count as the primary button.
            int b = e.button < 0 || e.button > 1 ? 0 : e.button;
            // A second change of the same button stays queued with everything behind it, which
            // keeps the order. Down, Up, Down queued at once take three frames.
            if (buttonChanged[b]) break;
            bool press = e.kind == Event::Down;
            // A press of a button already held is dropped and doesn't use up the frame's one
            // change.
            if (press != s.held[b]) {
                buttonChanged[b] = true;
                s.held[b] = press;
                (press ? s.down : s.up)[b] = true;
            }
        } else {
            int k = (int)e.key;
            if (keyChanged[k]) break;
            if (e.keyDown != s.keyHeld[k]) {
                keyChanged[k] = true;
                s.keyHeld[k] = e.keyDown;
                (e.keyDown ? s.keyDownNow : s.keyUpNow)[k] = true;
            }
        }
        s.queue.pop_front();
    }
}

void Input::Reset() {
    // Axis sources are moved out and back because the fresh State would drop them.
    auto axes = std::move(st().axes);
    st() = State{};
    st().axes = std::move(axes);
}

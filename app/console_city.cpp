// Console commands for the town: walk the city character with the joystick as a finger
// would, read a station panel's blend, read the text a component's field holds.
#include "app/console_city.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/console.h"
#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/numtext.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/joystick.h"
#include "engine/ui/ui.h"
#include "game/city/CityUI.h"
#include "game/city/PlayerCity.h"

namespace {
// Collects the object a reference field points at.
class RefWriter : public FieldWriter {
public:
    // Read together with isReference: an empty reference gives null with isReference true, while a
    // number or string leaves both untouched. fieldTarget needs the difference for its two error
    // replies. If a field writes several references, the last one stays.
    const GameObject* target = nullptr;
    bool isReference = false;
    void Null() override {}
    void Bool(bool) override {}
    void Integer(long long) override {}
    void Number(double) override {}
    void String(const std::string&) override {}
    void BeginArray() override {}
    void EndArray() override {}
    void BeginObject() override {}
    void Key(const std::string&) override {}
    void EndObject() override {}
    void Reference(const GameObject* go) override {
        isReference = true;
        target = go;
    }
};

// Needs an active object but not an enabled component, so a field can be read from a component
// that is switched off.
Component* firstActive(const ComponentType& type) {
    for (GameObject* go : SceneManager::GetActiveScene().objects()) {
        if (!go->activeInHierarchy()) continue;
        for (auto& c : go->components())
            if (!c->destroyed() && type.isInstance(*c)) return c.get();
    }
    return nullptr;
}

// The object a component field refers to, or an error reply in `error`.
const GameObject* fieldTarget(const std::string& componentField, std::string& error) {
    // Every path that returns null fills `error`, so callers test the pointer and pass the text on
    // as their reply.
    size_t dot = componentField.find('.');
    if (dot == std::string::npos) {
        error = "error: usage: Component.field";
        return nullptr;
    }
    std::string typeName = componentField.substr(0, dot), field = componentField.substr(dot + 1);
    const ComponentType* type = TypeRegistry::Get().Find(typeName);
    if (!type) {
        error = "error: unknown component " + typeName;
        return nullptr;
    }
    Component* c = firstActive(*type);
    if (!c) {
        error = "error: no " + typeName + " in the scene";
        return nullptr;
    }
    const FieldDesc* f = FieldRegistry::Get().Find(*c, field);
    if (!f || !f->write) {
        error = "error: " + typeName + " has no field " + field;
        return nullptr;
    }
    RefWriter w;
    f->write(*c, w);
    if (!w.isReference) {
        error = "error: " + componentField + " is not a reference";
        return nullptr;
    }
    if (!w.target) error = "error: " + componentField + " is empty";
    return w.target;
}

// The argument is the name of a CityUI field, not of an object: the field's reference leads to the
// panel, and the panel's animator holds the blend.
std::string panel(const std::vector<std::string>& a) {
    if (a.size() != 1) return "error: usage: panel FIELD";
    std::string error;
    const GameObject* go = fieldTarget("CityUI." + a[0], error);
    if (!go) return error;
    Animator* anim = go->GetComponent<Animator>();
    if (!anim) return "error: CityUI." + a[0] + " has no animator";
    if (!anim->HasParameter("blendUI")) return "error: CityUI." + a[0] + " has no blendUI";
    return ShortestFloatText(anim->GetFloat("blendUI"));
}

// Overflow comes back from strtof as infinity and is refused by isfinite, along with "inf" and
// "nan" written out.
bool parseFloat(const std::string& s, float& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return *end == '\0' && std::isfinite(v);
}

// Climbs from go to the top of its hierarchy, go itself included, so a collider on a child counts
// as touching the root. A null go is within nothing.
bool within(const GameObject* go, const GameObject* root) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}

bool hasTrigger(GameObject* go) {
    for (Collider* c : go->GetComponentsInChildren<Collider>())
        if (c->isTrigger && c->enabled()) return true;
    return false;
}

}  // namespace

// Tries twelve points, the middle column first in each row: on a 1000 by 2000 screen the first is
// (500, 500), then (350, 500). `at` is written only on success.
bool FreeFingerSpot(Vector2& at) {
    UISystem& ui = SceneManager::GetActiveScene().system<UISystem>();
    // Raycast tests against laid-out rectangles, so the layout is brought up to date before the
    // first probe.
    ui.Layout();
    const float w = (float)Screen::width, h = (float)Screen::height;
    for (float fy : {0.25f, 0.35f, 0.15f, 0.45f})
        for (float fx : {0.5f, 0.35f, 0.65f}) {
            Vector2 p{w * fx, h * fy};
            if (!ui.Raycast(p)) {
                at = p;
                return true;
            }
        }
    return false;
}

namespace {

// `walk X Z` or `walk NAME`: the finger goes down on the joystick and leans towards the
// goal every frame until the character arrives (touches the object's trigger, or stands
// within 0.5 of the point or of an object without a trigger) or 10 s of game time pass.
std::string walk(const std::vector<std::string>& a) {
    if (a.empty() || a.size() > 2) return "error: usage: walk X Z, walk NAME";
    Scene& s = SceneManager::GetActiveScene();
    PlayerCity* pc = s.FindObjectOfType<PlayerCity>();
    if (!pc) return "error: no city character in the scene";
    VirtualJoystick* stick = s.FindObjectOfType<VirtualJoystick>();
    if (!stick) return "error: no joystick in the scene";
    Vector3 goal;
    GameObject* target = nullptr;
    if (a.size() == 2) {
        float x, z;
        if (!parseFloat(a[0], x) || !parseFloat(a[1], z)) return "error: usage: walk X Z, walk NAME";
        goal = {x, 0, z};
    } else {
        target = s.Find(a[0]);
        if (!target)
            if (const ComponentType* type = TypeRegistry::Get().Find(a[0]))
                if (Component* c = firstActive(*type)) target = c->gameObject();
        if (!target) return "error: no active object or component " + a[0];
        // Taken once: the stick keeps leaning towards this point even if the target moves during
        // the walk.
        goal = target->transform()->position();
    }
    // Decides what arrival means for the whole walk: contact with the target's colliders, or
    // distance to the goal.
    const bool byTrigger = target && hasTrigger(target);
    Ref<GameObject> aim = target;  // a guide trigger removes itself when touched
    Vector2 origin;
    if (!FreeFingerSpot(origin)) return "error: no free spot on the screen for the joystick";
    // A zero or negative scale falls back to 1, so the reach doesn't collapse or turn the stick
    // round.
    const float scale = stick->transform()->lossyScale().x > 0 ? stick->transform()->lossyScale().x : 1;
    const float reach = stick->radius * scale;
    // Frames run below may destroy the character or change the scene. This Ref and the copied
    // scene name are tested after each frame, before pc is used again.
    Ref<GameObject> walker = pc->gameObject();
    const std::string scene = s.name();

    auto arrived = [&]() {
        Vector3 p = walker->transform()->position();
        if (byTrigger) {
            // The target was there when the walk began, so its disappearance is taken as having
            // been touched.
            if (!aim) return true;
            for (Collider* c : pc->touching())
                if (within(c->gameObject(), aim.get())) return true;
            return false;
        }
        // Height is ignored: only x and z are compared, which is why a goal given as two numbers
        // can leave y at 0.
        return Vector2{p.x - goal.x, p.z - goal.z}.magnitude() <= 0.5f;
    };
    Input::QueuePointerDown(0, origin.x, origin.y);
    Engine::Frame(1.0f / 60.0f);  // the stick takes the finger's first point as its centre
    bool ok = false;
    const double until = Time::timeAsDouble + 10.0;
    // The frame count bounds the loop even if game time stands still and `until` is never reached.
    // 6000 frames are 100 s at 60 a second, well past the 10 s limit at normal speed.
    for (int guard = 0; guard < 6000; ++guard) {
        if (!walker || SceneManager::GetActiveScene().name() != scene) break;
        // Tested before the time limit, so an arrival on the very last frame still counts.
        if (arrived()) {
            ok = true;
            break;
        }
        if (Time::timeAsDouble >= until) break;
        Vector3 p = walker->transform()->position();
        Vector2 d{goal.x - p.x, goal.z - p.z};
        float len = d.magnitude();
        // Full stick far away, easing off over the last unit so the walker does not overshoot.
        float lean = len > 1 ? 1.0f : std::max(0.25f, len);
        // World x and z map to screen x and y. With a reach of 100, a goal 5 units off moves the
        // finger 98 from its origin, one 0.6 off moves it 58.8, and one 0.1 off moves it 24.5,
        // where the 0.25 floor keeps the walker going. That floor matters only for trigger goals,
        // since the others end at 0.5. The len test avoids dividing by zero.
        Vector2 knob = len > 0 ? d * (lean * 0.98f * reach / len) : Vector2{};
        Input::QueuePointerMove(origin.x + knob.x, origin.y + knob.y);
        Engine::Frame(1.0f / 60.0f);
    }
    // Reached from each way out of the loop, so the finger isn't left down for the next command;
    // the extra frame lets the release be processed.
    Input::QueuePointerUp(0);
    Engine::Frame(1.0f / 60.0f);
    if (ok) return "ok";
    if (!walker) return "error: the city character is gone";
    Vector3 p = walker->transform()->position();
    return "error: stuck at " + ShortestFloatText(p.x) + " " + ShortestFloatText(p.y) + " " + ShortestFloatText(p.z);
}

// `call CityUI.SwitchState House true`: a station kind and whether its panel is wanted.
std::string switchState(Component& c, const std::vector<std::string>& w) {
    if (w.size() != 2 || (w[1] != "true" && w[1] != "false"))
        return "error: usage: call CityUI.SwitchState KIND true|false";
    // The cast is unchecked. It holds because `call` finds the component by the type name in front
    // of the dot in the registered "CityUI.SwitchState", so that name and this cast must change
    // together.
    static_cast<CityUI&>(c).SwitchState(w[0], w[1] == "true");
    return "ok";
}

}  // namespace

GF_INSTALL(ConsoleCity) {
    Console::AddCommand("walk", walk);
    Console::AddCommand("panel", panel);
    Console::AddWordCall("CityUI.SwitchState", switchState);
}

// Errors come back in the same string as the text, starting with "error: ", so a caller has to
// look at the start to tell them apart.
std::string TextOfComponentField(const std::string& componentField) {
    std::string error;
    const GameObject* go = fieldTarget(componentField, error);
    if (!go) return error;
    Text* t = go->GetComponent<Text>();
    // The object's own Text is preferred; otherwise a child's is used, inactive children included,
    // so a label can be read while it is hidden.
    if (!t) t = go->GetComponentInChildren<Text>(true);
    if (!t) return "error: " + componentField + " has no text";
    std::string out = t->text;
    // Line breaks become spaces so that the text fits a one-line reply.
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

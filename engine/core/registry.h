#pragma once
// The component type registry: how the scene loader creates a component by name, how
// Instantiate copies one, and which operations the console's `call` can run.
// Nothing registers itself: a file's registration lines sit in one GF_INSTALL block near
// its top, and that block runs when its facility's Install() (engine) or InstallGame()
// (game/game.cpp) names it:
//     GF_INSTALL(FollowSmooth) {
//         GF_COMPONENT(FollowSmooth);
//         GF_FIELDS(FollowSmooth, ObjToFollow, smooth);   // engine/assets/fields.h
//         GF_OPERATION(FollowSmooth, Snap);
//     }
// and in the list:   GF_RUN_INSTALL(FollowSmooth);
// Instantiate copies a component with its copy constructor (Ref fields pointing inside
// the copied hierarchy are redirected to the copy). A component that owns engine
// resources (a physics body, GL buffers) needs a copy constructor that copies only its
// settings, never the resource handles.
#include <climits>
#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/gameobject.h"

// The optional argument of an operation called from outside (console, buttons).
struct CallArg {
    enum Kind { None, Int, Float, Bool } kind = None;
    int i = 0;
    float f = 0;
    bool b = false;
    // A float beyond int saturates: the cast alone would be undefined.
    int asInt() const {
        if (kind != Float) return kind == Bool ? (int)b : i;
        if (!(f == f)) return 0;
        return f >= 2147483520.0f ? INT_MAX : f <= -2147483648.0f ? INT_MIN : (int)f;
    }
    float asFloat() const { return kind == Int ? (float)i : (kind == Bool ? (float)b : f); }
    bool asBool() const { return kind == Int ? i != 0 : (kind == Float ? f != 0 : b); }
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<Component*(GameObject&)> create;
    std::function<Component*(GameObject&, const Component&)> clone;
    std::function<bool(const Component&)> isInstance;
    std::unordered_map<std::string, std::function<void(Component&, const CallArg&)>> operations;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    template <class T>
    ComponentType& Register(const std::string& name) {
        ComponentType& t = types_[name];
        t.name = name;
        t.type = typeid(T);
        t.create = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        t.clone = [](GameObject& go, const Component& src) -> Component* {
            return go.AddComponent<T>(static_cast<const T&>(src));
        };
        t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        byType_[typeid(T)] = name;
        byInfo_[&typeid(T)] = &t;
        return t;
    }
    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index t) const;
    // By a component's class as typeid gives it: a pointer lookup (scene loading and
    // Instantiate ask for every component).
    const ComponentType* Find(const std::type_info& t) const;
    ComponentType* FindMutable(const std::string& name);
    std::vector<std::string> names() const;

private:
    std::unordered_map<std::string, ComponentType> types_;
    std::unordered_map<std::type_index, std::string> byType_;
    std::unordered_map<const std::type_info*, const ComponentType*> byInfo_;
};

template <class T, class Fn>
bool gfRegisterOperation(const char* type, const char* op, Fn fn) {
    ComponentType* t = TypeRegistry::Get().FindMutable(type);
    if (!t) return false;
    t->operations[op] = [fn](Component& c, const CallArg& a) { fn(static_cast<T&>(c), a); };
    return true;
}

#define GF_CONCAT2(a, b) a##b
#define GF_CONCAT(a, b) GF_CONCAT2(a, b)
// The install function of a file's registrations (global namespace; Name is any identifier,
// usually the file's main component). Its body holds the GF_ lines below.
#define GF_INSTALL(Name) void gfInstall_##Name()
// Runs a GF_INSTALL block of another file; declares it, so the list needs no header.
#define GF_RUN_INSTALL(Name)     \
    do {                         \
        void gfInstall_##Name(); \
        gfInstall_##Name();      \
    } while (0)
// Runs a GF_INSTALL block of this same file once per program however often it is reached
// (a test's own components, installed by the fixture or test that uses them).
#define GF_RUN_INSTALL_ONCE(Name)   \
    do {                            \
        static bool gfDone = false; \
        if (!gfDone) {              \
            gfDone = true;          \
            gfInstall_##Name();     \
        }                           \
    } while (0)
// Inside a GF_INSTALL block: the scene loader and Instantiate may create T by name.
#define GF_COMPONENT(T) TypeRegistry::Get().Register<T>(#T)
// Inside a GF_INSTALL block, after T's GF_COMPONENT: registers T::Op, called with no
// argument or with the argument's value converted to the parameter's type (int, float or
// bool).
#define GF_OPERATION(T, Op) gfRegisterOperation<T>(#T, #Op, [](T& c, const CallArg& a) { gfInvoke(c, &T::Op, a); })
// An operation that is not one member function: fn(T&, const CallArg&) does the work.
#define GF_OPERATION_FN(T, Op, ...) gfRegisterOperation<T>(#T, #Op, __VA_ARGS__)

template <class T>
void gfInvoke(T& c, void (T::*fn)(), const CallArg&) {
    (c.*fn)();
}
template <class T>
void gfInvoke(T& c, void (T::*fn)(int), const CallArg& a) {
    (c.*fn)(a.asInt());
}
template <class T>
void gfInvoke(T& c, void (T::*fn)(float), const CallArg& a) {
    (c.*fn)(a.asFloat());
}
template <class T>
void gfInvoke(T& c, void (T::*fn)(bool), const CallArg& a) {
    (c.*fn)(a.asBool());
}

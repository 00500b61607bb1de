#pragma once
// Behaviour: a component with an enabled switch, per-frame callbacks and routines.
// Override only what you need; callbacks that are not overridden cost nothing per frame.
#include "engine/core/gameobject.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool isEnabledFlag() const override { return enabled_; }

    RoutineHandle StartCoroutine(Routine r);
    void StopCoroutine(RoutineHandle& h);
    void StopAllCoroutines();

    // Frame callbacks (see Engine::Frame for their order).
    virtual void Start() {}
    virtual void FixedUpdate() { skip_ |= kFixed; }
    virtual void Update() { skip_ |= kUpdate; }
    virtual void LateUpdate() { skip_ |= kLate; }
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Physics callbacks; triggers reach disabled behaviours too.
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

private:
    friend class Scene;
    friend class Engine;
    enum : uint8_t { kFixed = 1, kUpdate = 2, kLate = 4 };
    bool enabled_ = true;
    bool started_ = false;
    bool queuedStart_ = false;
    uint8_t skip_ = 0;
};

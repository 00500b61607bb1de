#pragma once
// Scene: owns its objects, runs their lifecycle and per-frame callbacks, and hosts the
// per-scene systems (physics world, tweens, animators, renderer lists).
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/gameobject.h"
#include "engine/core/routine.h"

// A facility's per-scene state, created on first use and destroyed with the scene.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void PhysicsStep(float /*dt*/) {}   // after each round of FixedUpdate
    virtual void Tweens() {}                    // after routines
    virtual void Animators() {}                 // after tweens
    virtual void PostLateUpdate() {}            // after LateUpdate, before destroys
    virtual void OnObjectDestroyed(Object*) {}  // a component or object is going away
    int order = 0;                              // lower runs first within a stage
};

// The frame stages at which a scene's systems run, in frame order (Engine::Frame).
enum SystemStage { kStagePhysics, kStageTweens, kStageAnimators, kStagePostLate };

class Scene {
public:
    explicit Scene(std::string name = "");
    ~Scene();
    Scene(const Scene&) = delete;

    const std::string& name() const { return name_; }

    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    // Objects in creation order (destroyed ones already left out).
    std::vector<GameObject*> objects() const;
    std::vector<GameObject*> rootObjects() const;

    // Finds over active objects unless told otherwise; destroyed objects never show up.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& go : objects_) {
            if (go->destroyed() || (!includeInactive && !go->activeInHierarchy())) continue;
            if (auto* t = go->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& go : objects_) {
            if (go->destroyed() || (!includeInactive && !go->activeInHierarchy())) continue;
            for (auto* t : go->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }
    GameObject* Find(const std::string& name) const;  // by name, or a path from a root "A/B"
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;

    template <class S>
    S& system() {
        auto it = systems_.find(typeid(S));
        if (it != systems_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>(*this);
        S& ref = *s;
        systems_.emplace(typeid(S), std::move(s));
        sortedSystems_.clear();
        return ref;
    }
    template <class S>
    S* findSystem() const {
        auto it = systems_.find(typeid(S));
        return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

    RoutineScheduler& routines() { return routines_; }

    // While building (a scene file, a template, an Instantiate) components get no
    // lifecycle calls; EndBuild wakes everything that was added, in creation order.
    void BeginBuild() { ++building_; }
    void EndBuild();
    bool building() const { return building_ > 0; }
    // A template store never wakes its objects: they only serve as sources of copies.
    bool isTemplateStore = false;

    // Frame stages, called by Engine::Frame.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunSystems(SystemStage stage, float dt);
    void FlushDestroyed();
    void BroadcastPause(bool paused);
    void BroadcastQuit();

    // Destroy removes from finds and refs now and frees at the end of the frame.
    void Destroy(Object* o);
    void DestroyImmediate(Object* o);
    size_t behaviourCount() const { return behaviours_.size(); }

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Instantiator;
    void registerComponent(Component* c);
    void wake(GameObject* go);
    void activate(Component* c);
    void deactivate(Component* c);
    void deactivateEnabledOnly(Component* c);
    void markDestroyed(GameObject* go);
    void markDestroyed(Component* c);
    void queueStart(Behaviour* b);
    std::vector<SceneSystem*>& sorted();
    template <class Fn>
    void forEachLive(uint8_t skipBit, Fn fn);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<GameObject*> pendingWake_;
    std::vector<std::unique_ptr<Component>> graveyardComponents_;
    bool anyDestroyed_ = false;
    int iterating_ = 0;  // inside a callback loop: destroyed entries become holes, not erased
    int building_ = 0;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> sortedSystems_;
    RoutineScheduler routines_;
};

// Free functions in the engine's usual spelling; they act on the active scene.
void Destroy(Object* o);
void DestroyImmediate(Object* o);
// Deep-copies a hierarchy into the active scene; references inside it point into the copy.
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
template <class T>
T* Instantiate(const T* component, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) {
    GameObject* go = Instantiate(component->gameObject(), position, rotation, parent);
    return go ? go->template GetComponent<T>() : nullptr;
}

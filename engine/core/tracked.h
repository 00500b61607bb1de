#pragma once
// Components of one type that the game looks up every frame (the live titans, the player),
// listed per scene as they wake and dropped as they are destroyed, so that a lookup does not
// walk every object of the scene. A component joins with Tracked<T>::Add(this) in its Awake.
// Active(scene) then lists what FindObjectsOfType<T>() would: those in active objects.
#include <algorithm>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/scene.h"

template <class T>
class Tracked : public SceneSystem {
public:
    explicit Tracked(Scene&) {}

    static void Add(T* c) {
        std::vector<T*>& all = c->gameObject()->scene()->template system<Tracked<T>>().all_;
        if (std::find(all.begin(), all.end(), c) == all.end()) all.push_back(c);
    }
    static std::vector<T*> Active(const Scene& s) {
        std::vector<T*> out;
        if (const Tracked* t = s.template findSystem<Tracked<T>>())
            for (T* c : t->all_)
                if (c->gameObject()->activeInHierarchy()) out.push_back(c);
        return out;
    }
    // The first as FindObjectOfType<T>(includeInactive) finds it, among those that woke.
    static T* First(const Scene& s, bool includeInactive = false) {
        if (const Tracked* t = s.template findSystem<Tracked<T>>())
            for (T* c : t->all_)
                if (includeInactive || c->gameObject()->activeInHierarchy()) return c;
        return nullptr;
    }
    void OnObjectDestroyed(Object* o) override {
        all_.erase(std::remove_if(all_.begin(), all_.end(), [o](T* c) { return static_cast<Object*>(c) == o; }),
                   all_.end());
    }

private:
    std::vector<T*> all_;
};

/*
 * Carries a scene's objects through creation, waking, per-frame callbacks, copying and
 * destruction. A new component reaches activate, which calls Awake once, then OnEnable, and queues
 * Start; the update rounds reach only behaviours that are started and enabled. While a build is
 * open this waking is held back in pendingWake_, so a whole hierarchy exists before its first
 * Awake, and Instantiate relies on that. Destroy sends the shutdown callbacks and marks objects at
 * once, but their memory stays until FlushDestroyed, which first removes them from the scene's raw
 * pointer lists.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/frame_times.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Scene* scene, std::string n) : name(std::move(n)), scene_(scene) {}

GameObject::~GameObject() {
    // Components go first: they may still look at their object in their destructors.
    components_.clear();
}

// One inactive ancestor is enough to make an object inactive, whatever its own flag says.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return !destroyed();
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_ || destroyed()) return;
    // The effective state is read before the flag changes, and propagateActive compares it with
    // the state afterwards. Switching a child under an inactive parent therefore changes its flag
    // but calls nothing.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    propagateActive(was);
}

void GameObject::propagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive) return;
    std::function<void(GameObject*)> apply = [&](GameObject* go) {
        // The size is read again on each pass because OnEnable or OnDisable may add components to
        // this object.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->destroyed()) continue;
            if (now)
                scene_->activate(c);
            else
                scene_->deactivate(c);
        }
        // A copy, since the callbacks may reparent or destroy children. A child whose own flag is
        // off is skipped with its whole subtree: it was inactive before and stays so.
        auto kids = go->transform_->children();
        for (Transform* ch : kids)
            if (ch->gameObject()->activeSelf_ && !ch->gameObject()->destroyed()) apply(ch->gameObject());
    };
    apply(this);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    // CreateGameObject adds the Transform before anything else, so later components find
    // transform_ already set.
    if (!transform_) transform_ = ComponentAs<Transform>(raw);
    GF_ASSERT(!destroyed(), "AddComponent on a destroyed GameObject");
    scene_->registerComponent(raw);
    // Freed with its object at the end of the frame: marked now, it leaves the scene's lists too.
    if (destroyed()) scene_->markDestroyed(raw);
}

GameObject* GameObject::Find(const std::string& name) { return SceneManager::GetActiveScene().Find(name); }
GameObject* GameObject::FindWithTag(const std::string& tag) { return SceneManager::GetActiveScene().FindWithTag(tag); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    return SceneManager::GetActiveScene().FindGameObjectsWithTag(tag);
}

// ---------------------------------------------------------------- Behaviour

void Behaviour::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    GameObject* go = gameObject();
    if (!go || destroyed()) return;
    if (e)
        go->scene()->activate(this);
    else if (enabledCalledFlag()) {
        // Disabling a behaviour calls OnDisable but leaves its coroutines running; only
        // deactivating its object or destroying it goes on to stop them.
        go->scene()->deactivateEnabledOnly(this);
    }
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject() && gameObject()->activeInHierarchy(); }

RoutineHandle Behaviour::StartCoroutine(Routine r) {
    // A refused routine is freed with the parameter without having run a line, and the returned
    // handle tests false.
    if (destroyed() || !gameObject() || !gameObject()->activeInHierarchy()) return {};
    return gameObject()->scene()->routines().Start(this, std::move(r));
}

void Behaviour::StopCoroutine(RoutineHandle& h) {
    if (gameObject()) gameObject()->scene()->routines().Stop(h);
    h = {};
}

void Behaviour::StopAllCoroutines() {
    if (gameObject()) gameObject()->scene()->routines().StopAll(this);
}

// ---------------------------------------------------------------- Scene

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    // Unloading: every object gets its OnDisable/OnDestroy, then systems go.
    for (auto& go : objects_)
        if (!go->destroyed() && !go->transform()->parent()) Destroy(go.get());
    // Ends any chain that is left before the flush frees the behaviours that chains point to as
    // owners.
    routines_.Clear();
    FlushDestroyed();
    // Systems go last, because markDestroyed reports each destroyed object to them.
    systems_.clear();
}

GameObject* Scene::CreateGameObject(const std::string& name, Transform* parent) {
    auto go = std::make_unique<GameObject>(this, name);
    GameObject* raw = go.get();
    objects_.push_back(std::move(go));
    // Queued in creation order, so a parent made before its children also wakes before them.
    if (building_ > 0) pendingWake_.push_back(raw);
    raw->AddComponent<Transform>();
    if (parent) raw->transform()->SetParent(parent, false);
    return raw;
}

std::vector<GameObject*> Scene::objects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (auto& go : objects_)
        if (!go->destroyed()) out.push_back(go.get());
    return out;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& go : objects_)
        if (!go->destroyed() && !go->transform()->parent()) out.push_back(go.get());
    return out;
}

GameObject* Scene::Find(const std::string& name) const {
    size_t slash = name.find('/');
    if (slash != std::string::npos) {
        // For "Enemies/Boss/Head", only roots named "Enemies" are tried and "Boss/Head" is looked
        // up below each. Several roots may share the name, so the search goes on until one of them
        // yields an active match. A name without a slash matches at any depth, the oldest object
        // first.
        std::string head = name.substr(0, slash);
        for (auto& go : objects_) {
            if (go->destroyed() || go->transform()->parent() || go->name != head || !go->activeInHierarchy()) continue;
            if (Transform* t = go->transform()->Find(name.substr(slash + 1)))
                if (t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
        return nullptr;
    }
    for (auto& go : objects_)
        if (!go->destroyed() && go->name == name && go->activeInHierarchy()) return go.get();
    return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
    for (auto& go : objects_)
        if (!go->destroyed() && go->tag == tag && go->activeInHierarchy()) return go.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& go : objects_)
        if (!go->destroyed() && go->tag == tag && go->activeInHierarchy()) out.push_back(go.get());
    return out;
}

void Scene::registerComponent(Component* c) {
    // Behaviours are listed even during a build or on an inactive object; the update rounds pass
    // over them until Start has run.
    if (auto* b = ComponentAs<Behaviour>(c)) behaviours_.push_back(b);
    GameObject* go = c->gameObject();
    if (building_ > 0) {
        // Only the last queued object is compared, so adding to A, then B, then A again queues A
        // twice. That is harmless, because activate keeps flags for Awake and OnEnable and does
        // not repeat them.
        if (pendingWake_.empty() || pendingWake_.back() != go) pendingWake_.push_back(go);
        return;
    }
    if (!isTemplateStore && go->activeInHierarchy()) activate(c);
}

void Scene::EndBuild() {
    GF_ASSERT(building_ > 0, "Scene::EndBuild without a BeginBuild");
    // Builds nest: going from 2 to 1 returns here, and only the outermost EndBuild wakes the
    // objects.
    if (building_ == 0 || --building_ > 0) return;
    // Objects in a template store are never woken; they exist to be looked up or copied without
    // running their callbacks.
    if (isTemplateStore) {
        pendingWake_.clear();
        return;
    }
    // Taken out first, since an Awake may open and close a build of its own, which fills and
    // empties pendingWake_ again.
    auto list = std::move(pendingWake_);
    pendingWake_.clear();
    for (GameObject* go : list) wake(go);
}

void Scene::wake(GameObject* go) {
    if (go->destroyed() || !go->activeInHierarchy()) return;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->destroyed()) activate(c);
        // A callback may have deactivated or destroyed the object. The remaining components then
        // stay asleep until it is activated again.
        if (go->destroyed() || !go->activeInHierarchy()) return;
    }
}

void Scene::activate(Component* c) {
    if (building_ > 0 || isTemplateStore || c->destroyed()) return;
    GameObject* go = c->gameObject();
    if (!c->awoken_) {
        // Set before the call, so that an Awake which leads back here, for instance through
        // SetActive, does not run a second time.
        c->awoken_ = true;
        c->Awake();
        if (c->destroyed() || !go->activeInHierarchy()) return;
    }
    // A disabled component still gets its Awake, but OnEnable and Start wait until it is enabled.
    if (c->isEnabledFlag() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (auto* b = ComponentAs<Behaviour>(c)) queueStart(b);
    }
}

void Scene::deactivate(Component* c) {
    // Routines stop before OnDisable runs, so none of them outlives the deactivation of its
    // object.
    if (auto* b = ComponentAs<Behaviour>(c)) routines_.StopAll(b);
    deactivateEnabledOnly(c);
}

void Scene::deactivateEnabledOnly(Component* c) {
    // Keeps the callbacks paired: OnDisable runs only after an OnEnable that has not been answered
    // yet.
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    c->OnDisable();
}

void Scene::queueStart(Behaviour* b) {
    if (b->started_ || b->queuedStart_) return;
    b->queuedStart_ = true;
    pendingStart_.push_back(b);
}

void Scene::RunStarts() {
    // Repeats until nothing is queued, so behaviours created inside a Start get their own Start in
    // this same call.
    while (!pendingStart_.empty()) {
        auto list = std::move(pendingStart_);
        pendingStart_.clear();
        for (Behaviour* b : list) {
            // Cleared even when Start is not called: a behaviour disabled before its turn can then
            // be queued again by its next OnEnable.
            b->queuedStart_ = false;
            if (b->destroyed() || b->started_ || !b->enabledCalled_) continue;
            b->started_ = true;
            b->Start();
        }
    }
}

// Calls `fn` on every live, started behaviour that overrides the callback in `skipBit`.
// Behaviours added during the loop wait for the next frame; destroyed ones are holes.
// `skipBit`: the Behaviour callback bit (kFixed, kUpdate, kLate) whose empty default marks a
// behaviour as not needing that round; kEveryBehaviour for callbacks every behaviour hears.
constexpr uint8_t kEveryBehaviour = 0;
template <class Fn>
void Scene::forEachLive(uint8_t skipBit, Fn fn) {
    size_t n = behaviours_.size();
    // While this count is above zero, FlushDestroyed leaves null holes instead of erasing, so the
    // index keeps pointing at the right behaviour. It is a count and not a flag because a callback
    // may start another round.
    ++iterating_;
    for (size_t i = 0; i < n && i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (!b || (b->skip_ & skipBit) || !b->started_ || !b->enabledCalled_ || b->destroyed()) continue;
        fn(b);
    }
    --iterating_;
}

void Scene::RunFixedUpdate() {
    forEachLive(Behaviour::kFixed, [](Behaviour* b) { b->FixedUpdate(); });
}
void Scene::RunUpdate() {
    forEachLive(Behaviour::kUpdate, [](Behaviour* b) { b->Update(); });
}
void Scene::RunLateUpdate() {
    forEachLive(Behaviour::kLate, [](Behaviour* b) { b->LateUpdate(); });
}

std::vector<SceneSystem*>& Scene::sorted() {
    // The cached list is rebuilt when the number of systems changes. Changing the `order` of an
    // existing system does not sort it again.
    if (sortedSystems_.size() != systems_.size()) {
        sortedSystems_.clear();
        for (auto& kv : systems_) sortedSystems_.push_back(kv.second.get());
        std::stable_sort(sortedSystems_.begin(), sortedSystems_.end(),
                         [](SceneSystem* a, SceneSystem* b) { return a->order < b->order; });
    }
    return sortedSystems_;
}

void Scene::RunSystems(SystemStage stage, float dt) {
    auto list = sorted();  // a system may create another while running
    // The clock is read only for the physics and animator stages, and only when frame timing is
    // on.
    const bool timed = (stage == kStagePhysics || stage == kStageAnimators) && FrameTimes::enabled();
    const auto t0 = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    for (SceneSystem* s : list) {
        switch (stage) {
            case kStagePhysics:
                s->PhysicsStep(dt);
                break;
            case kStageTweens:
                s->Tweens();
                break;
            case kStageAnimators:
                s->Animators();
                break;
            case kStagePostLate:
                s->PostLateUpdate();
                break;
        }
    }
    if (timed)
        FrameTimes::Add(stage == kStagePhysics ? FrameTimes::Physics : FrameTimes::Animation,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

void Scene::BroadcastPause(bool paused) {
    forEachLive(kEveryBehaviour, [paused](Behaviour* b) { b->OnApplicationPause(paused); });
}
void Scene::BroadcastQuit() {
    forEachLive(kEveryBehaviour, [](Behaviour* b) { b->OnApplicationQuit(); });
}

void Scene::markDestroyed(Component* c) {
    if (c->destroyed()) return;
    if (auto* b = ComponentAs<Behaviour>(c)) routines_.StopAll(b);
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    // A component that never woke gets no OnDestroy. Its id is released and its flag set only
    // after the callbacks and systems have run, so until then they see it as a live component.
    if (c->awoken_) c->OnDestroy();
    for (auto& kv : systems_) kv.second->OnObjectDestroyed(c);
    ObjectTable::Get().Release(c->id_);
    c->destroyed_ = true;
    anyDestroyed_ = true;
}

// Works from the leaves up: children shut down before their parent, and components in reverse
// order of adding. For the components [Transform, A, B] the order is B, A, Transform, and then the
// object itself.
void Scene::markDestroyed(GameObject* go) {
    if (go->destroyed()) return;
    auto kids = go->transform()->children();
    for (Transform* ch : kids) markDestroyed(ch->gameObject());
    // The Transform goes last: other components may read it while they shut down.
    for (size_t i = go->components_.size(); i-- > 0;) {
        Component* c = go->components_[i].get();
        if (c != go->transform()) markDestroyed(c);
    }
    markDestroyed(static_cast<Component*>(go->transform()));
    for (auto& kv : systems_) kv.second->OnObjectDestroyed(go);
    ObjectTable::Get().Release(go->id_);
    go->destroyed_ = true;
    anyDestroyed_ = true;
}

void Scene::Destroy(Object* o) {
    if (!o || o->destroyed()) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        GF_ASSERT(go->scene() == this, "Scene::Destroy: the object belongs to another scene");
        // The owning scene has to do the work, because its lists, routines and systems are the
        // ones that know the object.
        if (go->scene() != this) return go->scene()->Destroy(o);
        Transform* t = go->transform();
        markDestroyed(go);
        // Leaves its parent now, so child walks and finds no longer see it.
        if (Transform* p = t->parent_) {
            auto& sib = p->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
            t->parent_ = nullptr;
        }
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        GF_ASSERT(c->gameObject() && c->gameObject()->scene() == this,
                  "Scene::Destroy: the component belongs to another scene");
        if (c->gameObject() && c->gameObject()->scene() != this) return c->gameObject()->scene()->Destroy(o);
        // Parent walks and searches read the Transform of every live object without a null check,
        // so it may only go together with its object.
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroy: a Transform cannot be destroyed on its own; destroy its GameObject");
            return;
        }
        markDestroyed(c);
    }
}

void Scene::DestroyImmediate(Object* o) {
    Destroy(o);
    // Frees everything marked so far in this scene, not just `o`.
    FlushDestroyed();
}

void Scene::FlushDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    if (iterating_ > 0) {
        for (auto& b : behaviours_)
            if (b && b->destroyed()) b = nullptr;
        anyDestroyed_ = true;  // compact on the next flush outside the loop
    } else {
        behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(),
                                         [](Behaviour* b) { return b == nullptr || b->destroyed(); }),
                          behaviours_.end());
    }
    // These lists hold raw pointers, so they are cleaned before any memory is released below.
    pendingStart_.erase(
        std::remove_if(pendingStart_.begin(), pendingStart_.end(), [](Behaviour* b) { return b->destroyed(); }),
        pendingStart_.end());
    pendingWake_.erase(
        std::remove_if(pendingWake_.begin(), pendingWake_.end(), [](GameObject* g) { return g->destroyed(); }),
        pendingWake_.end());
    // The dead are gathered here and freed at the very end. During the loop objects_ and the
    // component lists contain moved-out null entries, and a destructor that looked at the scene
    // would run into them.
    std::vector<std::unique_ptr<GameObject>> dead;
    std::vector<std::unique_ptr<Component>> deadComponents;
    for (auto& go : objects_) {
        if (go->destroyed()) {
            dead.push_back(std::move(go));
            continue;
        }
        // A dead object takes its components along, so only living objects are searched for single
        // dead components.
        auto& comps = go->components_;
        for (auto& c : comps)
            if (c->destroyed()) deadComponents.push_back(std::move(c));
        comps.erase(std::remove(comps.begin(), comps.end(), nullptr), comps.end());
    }
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    deadComponents.clear();
    dead.clear();
}

// ---------------------------------------------------------------- Instantiate

class Instantiator {
public:
    // Lists the hierarchy, reserves an id for every object and component in it, and then builds
    // the copies. It returns with the build still open: the caller places the root and must call
    // EndBuild, which wakes the copy.
    static GameObject* Copy(const GameObject* original, Scene& scene, Transform* parent) {
        // The hierarchy in depth-first order, each object with the place of its parent in it.
        std::vector<std::pair<const GameObject*, size_t>> order;
        // Each entry holds the index of its parent. A root R with children A and B, where A has a
        // child A1, gives (R, 0), (A, 0), (A1, 1), (B, 0).
        collect(original, 0, order);
        size_t count = 0;
        // Counts destroyed components as well, so this is an upper bound for the reservation.
        for (auto& [go, up] : order) count += 1 + go->components_.size();
        ObjectTable::Remap remap;
        remap.pairs.reserve(count);
        ObjectTable& table = ObjectTable::Get();
        for (auto& [go, up] : order) {
            remap.pairs.push_back({go->id().key(), table.Reserve()});
            for (auto& c : go->components_)
                if (!c->destroyed()) remap.pairs.push_back({c->id().key(), table.Reserve()});
        }
        std::sort(remap.pairs.begin(), remap.pairs.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        scene.BeginBuild();
        const auto* previous = table.remap;
        // While this is set, copied references into the hierarchy are redirected to the copy. All
        // ids are reserved beforehand because a component may refer to an object that is built
        // later. The previous table is restored afterwards, so copies can nest.
        table.remap = &remap;
        std::vector<GameObject*> made(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const GameObject* src = order[i].first;
            // Only the root is renamed: "Bullet" becomes "Bullet(Clone)", while its child "Trail"
            // keeps its name.
            GameObject* go = scene.CreateGameObject(src == original ? src->name + "(Clone)" : src->name);
            adopt(go, remap.Find(src->id()));
            go->tag = src->tag;
            go->layer = src->layer;
            go->activeSelf_ = src->activeSelf_;
            Transform* t = go->transform();
            adopt(t, remap.Find(src->transform()->id()));
            t->localPosition_ = src->transform()->localPosition_;
            t->localRotation_ = src->transform()->localRotation_;
            t->localScale_ = src->transform()->localScale_;
            // Depth-first order puts every parent before its children, so made[] already holds it.
            // The link is set directly because the local pose has just been copied and needs no
            // conversion.
            if (i > 0) {
                Transform* p = made[order[i].second]->transform();
                t->parent_ = p;
                p->children_.push_back(t);
            }
            made[i] = go;
            for (auto& c : src->components_) {
                if (c->destroyed() || c.get() == src->transform()) continue;
                const ComponentType* type = TypeRegistry::Get().Find(typeid(*c));
                if (!type) {
                    Log::Once(std::string("Instantiate: component type ") + typeid(*c).name() +
                              " is not registered and was left out of the copy");
                    table.Release(remap.Find(c->id()));
                    continue;
                }
                // The clone is registered like any added component, but the open build keeps its
                // Awake back until the whole copy exists.
                Component* copy = type->clone(*go, *c);
                adopt(copy, remap.Find(c->id()));
            }
        }
        table.remap = previous;
        GameObject* root = made.front();
        if (parent) root->transform()->SetParent(parent, false);
        root->transform()->markDirty();
        // The reserved slots of components that could not be copied stay empty.
        return root;
    }

    // Swaps the id an object received when it was constructed for the one reserved for it, to
    // which the redirected references already point.
    static void adopt(Object* o, ObjectId reserved) {
        ObjectTable& table = ObjectTable::Get();
        table.Release(o->id_);
        o->id_ = reserved;
        table.Bind(reserved, o);
    }

private:
    static void collect(const GameObject* go, size_t parent, std::vector<std::pair<const GameObject*, size_t>>& out) {
        // Remembered before the push, this is the object's own index, which its children record as
        // their parent.
        const size_t here = out.size();
        out.emplace_back(go, parent);
        for (Transform* ch : go->transform()->children())
            if (!ch->gameObject()->destroyed()) collect(ch->gameObject(), here, out);
    }
};

// A copy is built in the scene of its parent, and in the active scene when it has none.
static Scene& targetScene(Transform* parent) {
    return parent ? *parent->gameObject()->scene() : SceneManager::GetActiveScene();
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    if (!original || original->destroyed()) return nullptr;
    Scene& scene = targetScene(parent);
    GameObject* root = Instantiator::Copy(original, scene, nullptr);
    if (parent) root->transform()->SetParent(parent, false);
    // Applied after the parenting, so the given pose is the final one, and before EndBuild, so
    // that Awake already sees it.
    root->transform()->SetPositionAndRotation(position, rotation);
    scene.EndBuild();
    return root;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original || original->destroyed()) return nullptr;
    Scene& scene = targetScene(parent);
    GameObject* root = Instantiator::Copy(original, scene, nullptr);
    if (parent) {
        // The root first takes the original's world pose while it has no parent, and SetParent
        // then keeps it there. Otherwise the copied local pose is used relative to the new parent.
        // Without a parent the flag has no effect.
        if (worldPositionStays) {
            root->transform()->SetPositionAndRotation(original->transform()->position(),
                                                      original->transform()->rotation());
            root->transform()->SetParent(parent, true);
        } else {
            root->transform()->SetParent(parent, false);
        }
    }
    scene.EndBuild();
    return root;
}

// Routes the call to the scene that owns the object. A component that is not attached to an object
// has no scene, and nothing happens.
void Destroy(Object* o) {
    if (!o || o->destroyed()) return;
    Scene* s = nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o))
        s = go->scene();
    else if (auto* c = dynamic_cast<Component*>(o))
        s = c->gameObject() ? c->gameObject()->scene() : nullptr;
    if (s) s->Destroy(o);
}

// Finds the scene as Destroy does, but the memory is freed before this returns, so the caller must
// not use `o` afterwards.
void DestroyImmediate(Object* o) {
    if (!o || o->destroyed()) return;
    Scene* s = nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o))
        s = go->scene();
    else if (auto* c = dynamic_cast<Component*>(o))
        s = c->gameObject() ? c->gameObject()->scene() : nullptr;
    if (s) s->DestroyImmediate(o);
}

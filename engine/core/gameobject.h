#pragma once
// GameObject, Component and Transform: the object model every scene is made of.
// A GameObject owns its components (the Transform first) and belongs to one Scene.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"

class GameObject;
class Transform;
class Scene;
class Behaviour;

class Component : public Object {
public:
    Component() = default;
    // The copy made by Instantiate: plain fields are copied, identity is new.
    Component(const Component&) : Object(CopyTag{}) {}
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle entry points; the engine calls them (see Behaviour for the per-frame ones).
    virtual void Awake() {}
    virtual void OnDestroy() {}
    // The object became active (or inactive) in the hierarchy, or the component enabled.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual bool isEnabledFlag() const { return true; }

protected:
    // OnEnable ran and OnDisable has not: the component is live this frame.
    bool enabledCalledFlag() const { return enabledCalled_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Instantiator;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
};

class Transform final : public Component {
public:
    Transform() = default;
    Transform(const Transform& o)
        : Component(o),
          localPosition_(o.localPosition_),
          localRotation_(o.localRotation_),
          localScale_(o.localScale_) {}

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    // Approximate world scale (exact without skew).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }
    void SetUp(const Vector3& u) { SetRotation(Quaternion::FromToRotation(Vector3::up(), u)); }

    enum class Space { Self, World };
    void Translate(const Vector3& d, Space space = Space::Self);
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up()) {
        LookAt(target->position(), worldUp);
    }

    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocal().MultiplyPoint3x4(p); }
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const { return worldToLocal().MultiplyVector(v); }
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return worldToLocal(); }

    Transform* parent() const { return parent_; }
    void SetParent(Transform* p, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return (int)children_.size(); }
    Transform* GetChild(int i) const { return children_.at((size_t)i); }
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path "a/b/c" below this transform.
    Transform* Find(const std::string& path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform* p) const;
    void DetachChildren();

    // Set whenever this transform or an ancestor moves; systems clear it after syncing.
    bool hasChanged = true;

private:
    friend class GameObject;
    friend class Scene;
    friend class Instantiator;
    void markDirty();
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // The inverse of world_, worked out when first asked for after a move (a parent's, for
    // its children's SetPosition, is asked for once per child): kept apart so transforms that
    // are never asked carry only the pointer.
    const Matrix4x4& worldToLocal() const;
    mutable Matrix4x4 world_;
    mutable Quaternion worldRot_;
    mutable std::unique_ptr<Matrix4x4> inverse_;
    mutable bool dirty_ = true;
    mutable bool inverseValid_ = false;
};

// dynamic_cast<T*>(c) for a component, without its cost where it fails. Whether a class is a
// T never changes, so the classes found not to be one are remembered, per T, in a small table
// shared by all threads: a lookup there is a few loads where a failed dynamic_cast walks the
// class's bases comparing type names (most casts of a scan over a scene's components fail).
// Only failures are kept; a slot lost to a race or a full table means one more
// dynamic_cast, never another answer.
namespace component_cast {
constexpr size_t kSlots = 64, kProbes = 8;
template <class T>
inline std::atomic<const std::type_info*> notA[kSlots];
inline size_t slotOf(const std::type_info* type) {
    return (size_t)(((uint64_t)(uintptr_t)type * 0x9E3779B97F4A7C15ull) >> 58);  // 6 bits: kSlots
}
}  // namespace component_cast

template <class T>
T* ComponentAs(Component* c) {
    using namespace component_cast;
    const std::type_info* type = &typeid(*c);
    const size_t first = slotOf(type);
    for (size_t p = 0; p < kProbes; ++p) {
        const std::type_info* seen = notA<T>[(first + p) % kSlots].load(std::memory_order_relaxed);
        if (seen == type) return nullptr;
        if (!seen) break;
    }
    T* t = dynamic_cast<T*>(c);
    if (!t)
        for (size_t p = 0; p < kProbes; ++p) {
            const std::type_info* expected = nullptr;
            auto& slot = notA<T>[(first + p) % kSlots];
            if (slot.compare_exchange_strong(expected, type, std::memory_order_relaxed) || expected == type) break;
        }
    return t;
}

class GameObject final : public Object {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool CompareTag(const std::string& t) const { return tag == t; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents<T>(out);
        return out;
    }
    // The same, added to the end of `out`.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_->children())
            if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (!c->destroyed())
                if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        for (Transform* ch : transform_->children()) ch->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Scene-wide finds on the active scene (active objects only).
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

private:
    friend class Scene;
    friend class Instantiator;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);
    void propagateActive(bool wasActive);
    Scene* scene_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
    return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return gameObject_->GetComponentsInChildren<T>(inc);
}

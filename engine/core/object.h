#pragma once
// Object identity and Ref<T>: generation-checked weak handles. A Ref reads empty from the
// moment its object is destroyed, so components never hold pointers that can dangle.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct ObjectId {
    uint32_t slot = 0;
    uint32_t gen = 0;
    bool operator==(const ObjectId& o) const { return slot == o.slot && gen == o.gen; }
    bool operator!=(const ObjectId& o) const { return !(*this == o); }
    uint64_t key() const { return (uint64_t(slot) << 32) | gen; }
    explicit operator bool() const { return slot != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ObjectId id() const { return id_; }
    // True from the moment Destroy was called on it (or its owner).
    bool destroyed() const { return destroyed_; }

protected:
    // Copying a component: the copy gets its own identity (see Instantiate).
    struct CopyTag {};
    explicit Object(CopyTag);

private:
    friend class ObjectTable;
    friend class Scene;
    friend class GameObject;
    friend class Instantiator;
    ObjectId id_;
    bool destroyed_ = false;
};

// Slot table behind every Ref. Slot 0 is the null handle.
class ObjectTable {
public:
    // Inline: every Ref read goes through here.
    static ObjectTable& Get() {
        static ObjectTable table;
        return table;
    }
    ObjectId Allocate(Object* o);
    ObjectId Reserve();  // a slot with no object yet (Instantiate binds it later)
    void Bind(ObjectId id, Object* o);
    void Release(ObjectId id);  // bumps the generation: every Ref to it reads empty
    Object* Lookup(ObjectId id) const {
        if (id.slot == 0 || id.slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.slot];
        return s.gen == id.gen ? s.ptr : nullptr;
    }
    size_t liveCount() const { return slots_.size() - 1 - free_.size(); }

    // While an Instantiate copies components, Ref copies that point inside the template
    // are redirected to the corresponding object of the copy.
    struct Remap {
        std::vector<std::pair<uint64_t, ObjectId>> pairs;  // sorted by the original's key
        ObjectId Find(ObjectId id) const {
            auto it = std::lower_bound(pairs.begin(), pairs.end(), id.key(),
                                       [](const std::pair<uint64_t, ObjectId>& p, uint64_t k) { return p.first < k; });
            return it != pairs.end() && it->first == id.key() ? it->second : id;
        }
    };
    const Remap* remap = nullptr;
    ObjectId Remapped(ObjectId id) const { return remap && id ? remap->Find(id) : id; }

private:
    struct Slot {
        Object* ptr = nullptr;
        uint32_t gen = 1;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1);
    std::vector<uint32_t> free_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
    Ref(const Ref& o) : id_(ObjectTable::Get().Remapped(o.id_)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}
    Ref& operator=(const Ref& o) {
        id_ = ObjectTable::Get().Remapped(o.id_);
        return *this;
    }
    Ref& operator=(T* p) {
        id_ = p ? static_cast<const Object*>(p)->id() : ObjectId{};
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        id_ = {};
        return *this;
    }

    T* get() const {
        Object* o = ObjectTable::Get().Lookup(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator!=(const Ref& o) const { return get() != o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator!=(const T* p) const { return get() != p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    ObjectId id() const { return id_; }

private:
    ObjectId id_;
};

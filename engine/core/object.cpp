/*
 * Hands out and takes back the ids behind Ref. Reserve picks a slot, reusing released ones first,
 * Allocate or Bind points it at an object, and Release empties it for reuse. An object takes its
 * id on construction, copies included.
 */
#include "engine/core/object.h"

#include "engine/core/assert.h"

ObjectId ObjectTable::Allocate(Object* o) {
    ObjectId id = Reserve();
    slots_[id.slot].ptr = o;
    return id;
}

ObjectId ObjectTable::Reserve() {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = (uint32_t)slots_.size();
        slots_.push_back(Slot{});
    }
    slots_[slot].ptr = nullptr;
    return ObjectId{slot, slots_[slot].gen};
}

void ObjectTable::Bind(ObjectId id, Object* o) {
    // Slot 0 is the null handle, and a differing generation means the slot has since been
    // released.
    const bool live = id.slot != 0 && id.slot < slots_.size() && slots_[id.slot].gen == id.gen;
    GF_ASSERT(live, "ObjectTable::Bind: a stale or unknown object id (its slot was released)");
    if (!live) return;
    slots_[id.slot].ptr = o;
}

void ObjectTable::Release(ObjectId id) {
    const bool live = id.slot != 0 && id.slot < slots_.size() && slots_[id.slot].gen == id.gen;
    GF_ASSERT(live, "ObjectTable::Release: a stale or unknown object id (released twice?)");
    if (!live) return;
    Slot& s = slots_[id.slot];
    s.ptr = nullptr;
    // Handles with generation 1 stop matching once the slot moves to 2, even after reuse.
    ++s.gen;
    if (s.gen == 0) s.gen = 1;  // 0 never names a live object
    free_.push_back(id.slot);
}

Object::Object() { id_ = ObjectTable::Get().Allocate(this); }
Object::Object(CopyTag) { id_ = ObjectTable::Get().Allocate(this); }
Object::~Object() {
    if (!destroyed_) ObjectTable::Get().Release(id_);
}

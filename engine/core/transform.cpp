/*
 * Keeps each transform's local position, rotation and scale as the source of truth and works out
 * the world matrix and rotation from them only when asked. Writes to the local pose mark the
 * subtree dirty; a later read walks up to the nearest clean ancestor and recomputes downwards from
 * there. World-space setters convert through the parent and store a local value, so they read the
 * parent's world pose first. Reparenting and sibling order edit the parent's child list, which
 * holds plain pointers.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/gameobject.h"

// A component without an object gets null here, while the three accessors below dereference
// gameObject_ and so need one.
Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_->tag == t; }

void Transform::markDirty() {
    // A dirty transform's children are dirty already: a child is only cleaned after its
    // parent (localToWorldMatrix asks the parent first), and every way of becoming dirty
    // comes down here. Stopping early keeps a pose of many bones from walking each subtree
    // once per bone written.
    if (dirty_) return;
    dirty_ = true;
    hasChanged = true;
    for (Transform* c : children_) c->markDirty();
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Quaternion::normalized with one reciprocal for its four divisions: a pose sets this for
    // every bone of every figure each frame.
    float m = std::sqrt(Quaternion::Dot(q, q));
    // A quaternion of near-zero length has no direction to normalize, and dividing by it would put
    // infinities or NaN into every matrix below.
    if (m < Mathf::Epsilon) {
        localRotation_ = Quaternion::identity();
    } else {
        float k = 1.0f / m;
        localRotation_ = {q.x * k, q.y * k, q.z * k, q.w * k};
    }
    markDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    markDirty();
}

namespace {
// a * b for two matrices whose bottom rows are 0 0 0 1, as every transform's are: the same
// sums in the same order as the full product, without the terms that are known zeros.
Matrix4x4 AffineProduct(const Matrix4x4& a, const Matrix4x4& b) {
    // Row 3 is computed too: its zeros in a give 0 0 0, and the lone a.at(row, 3) in the last
    // column gives the 1.
    Matrix4x4 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 4; ++row)
            r.at(row, c) = a.at(row, 0) * b.at(0, c) + a.at(row, 1) * b.at(1, c) + a.at(row, 2) * b.at(2, c);
    for (int row = 0; row < 4; ++row)
        r.at(row, 3) = a.at(row, 0) * b.at(0, 3) + a.at(row, 1) * b.at(1, 3) + a.at(row, 2) * b.at(2, 3) + a.at(row, 3);
    return r;
}
}  // namespace

// Asking the parent for its matrix first cleans all dirty ancestors, so the parent's rotation read
// on the next line is already up to date. The rotation is kept beside the matrix because scale,
// above all uneven scale, makes it hard to recover from the matrix.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        if (parent_) {
            world_ = AffineProduct(parent_->localToWorldMatrix(), local);
            worldRot_ = (parent_->rotation() * localRotation_).normalized();
        } else {
            world_ = local;
            worldRot_ = localRotation_;
        }
        dirty_ = false;
        // The inverse is only flagged stale here; it is rebuilt when somebody next asks for it.
        inverseValid_ = false;
    }
    return world_;
}

const Matrix4x4& Transform::worldToLocal() const {
    // This call has to come before the inverseValid_ test, since recomputing a dirty matrix is
    // what clears that flag.
    const Matrix4x4& w = localToWorldMatrix();
    if (!inverse_) inverse_ = std::make_unique<Matrix4x4>();
    if (!inverseValid_) {
        *inverse_ = w.inverse();
        inverseValid_ = true;
    }
    return *inverse_;
}

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    // The translation column: elements 12 to 14 of a matrix stored column by column.
    return {m.m[12], m.m[13], m.m[14]};
}

Quaternion Transform::rotation() const {
    localToWorldMatrix();
    return worldRot_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    markDirty();
}

void Transform::SetRotation(const Quaternion& q) {
    // Solves parent * local = q for local. With the parent turned 30 degrees about the vertical
    // and q at 90, the local turn is 60.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    markDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::lossyScale() const {
    // Multiplies scales axis by axis up the chain and ignores rotation, so under a rotated,
    // unevenly scaled parent it is only an approximation. It is not cached: each call walks to the
    // root.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(const Vector3& d, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    Quaternion e = Quaternion::Euler(euler);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * e);
    else
        SetRotation(e * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    else
        SetRotation(Quaternion::AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Swings the offset from the point, then turns the object by the same amount. An object at (1,
    // 0, 0) taken 180 degrees about the vertical through the origin ends at (-1, 0, 0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays
    // as it is.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    GF_ASSERT(p != this && !(p && p->IsChildOf(this)), "Transform::SetParent: the parent would be its own descendant");
    GF_ASSERT(!p || !p->destroyed(), "Transform::SetParent: the parent has been destroyed");
    GF_ASSERT(!p || p->gameObject()->scene() == gameObject()->scene(),
              "Transform::SetParent: the parent is in another scene");
    // From here on bad requests are ignored, leaving the hierarchy untouched should execution get
    // past the asserts.
    if (p == parent_ || p == this) return;
    if (p && p->IsChildOf(this)) return;  // would make a cycle
    // A destroyed parent is freed at the end of the frame, one in another scene with that
    // scene: either would leave this transform pointing at freed memory.
    if (p && (p->destroyed() || p->gameObject()->scene() != gameObject()->scene())) return;
    GameObject* go = gameObject();
    // Active state and world pose must be read before the links change, as they depend on the old
    // ancestors. Reading the position also cleans this transform, so the markDirty below cannot
    // stop early and does reach the children.
    bool wasActive = go->activeInHierarchy();
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        localPosition_ = p ? p->InverseTransformPoint(wp) : wp;
        localRotation_ = (p ? Quaternion::Inverse(p->rotation()) * wr : wr).normalized();
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        // Dividing by the parent's scale keeps the world size: 2 under a parent of 4 becomes 0.5.
        // An axis where the parent's scale is zero cannot be undone and takes the world value
        // instead.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    markDirty();
    go->propagateActive(wasActive);
}

Transform* Transform::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject()->destroyed() || c->gameObject()->name != head) continue;
        if (slash == std::string::npos) return c;
        // Siblings may share a name, so a failed search below one match goes on to the next: "A/B"
        // is found under the second A if the first has no B.
        if (Transform* r = c->Find(path.substr(slash + 1))) return r;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return (int)(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so the size itself is a valid index meaning last. With three
    // children, index 5 becomes 2 and appends.
    index = std::clamp(index, 0, (int)s.size());
    s.insert(s.begin() + index, this);
}

// A transform counts as its own child here, which SetParent relies on to refuse cycles; null gives
// false.
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}

void Transform::DetachChildren() {
    // SetParent erases from children_, so the loop runs over a copy.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

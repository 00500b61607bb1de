/*
 * Works after the frame's movement, in two stages. It first places the camera clear of level
 * surfaces, then fades the watched bodies that cover the character from that place. Bodies enter
 * through Watch and leave the list once destroyed; in between, Covers grades them each frame and
 * the alpha moves towards the matching goal. Both the fade and the grace period use unscaled time,
 * so slow motion does not stretch them.
 */
#include "game/player/SightLine.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"

GF_INSTALL(SightLine) {
    GF_COMPONENT(SightLine);
    GF_FIELDS(SightLine, target, fadeAlpha, fadeSpeed, nearby, grace, margin, blockers);
}

namespace {
// The segment a→b meets the box (slab test).
bool segmentMeetsBox(const Vector3& a, const Vector3& b, const Vector3& lo, const Vector3& hi) {
    // t0 and t1 bound the part of the segment inside the slabs tested so far. Going from x = 0 to
    // 10 through a box from 4 to 6 leaves 0.4 to 0.6; if another axis leaves no overlap, the
    // segment misses.
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const float d = b[i] - a[i];
        // Nearly parallel to this slab, the division below would blow up, and the start point
        // alone decides.
        if (std::fabs(d) < 1e-6f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        float n = (lo[i] - a[i]) / d, f = (hi[i] - a[i]) / d;
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        if (t0 > t1) return false;
    }
    return true;
}

void setAlpha(GameObject* body, float a) {
    for (Renderer3D* r : body->GetComponentsInChildren<Renderer3D>())
        for (Material& m : r->materials) m.color.a = a;
    for (SpriteRenderer* s : body->GetComponentsInChildren<SpriteRenderer>()) s->color.a = a;
}
}  // namespace

void SightLine::Start() {
    if (!target)
        if (GameObject* p = gameObject()->scene()->FindWithTag("Player")) target = p->transform();
}

Vector3 SightLine::eye() const { return transform()->position(); }

Vector3 SightLine::aim() const {
    // The character's chest: what the player looks at.
    Transform* t = target.get();
    return t ? t->position() + t->up() * 1.0f : transform()->position() + transform()->forward();
}

void SightLine::Watch(GameObject* body) {
    if (!body) return;
    // A second call for the same body keeps its alpha and age, so the grace period does not
    // restart.
    for (const Watched& w : watched_)
        if (w.body.get() == body) return;
    watched_.push_back({body, 1});
}

SightLine::Cover SightLine::Covers(GameObject* body) const {
    if (!body || !target) return Cover::None;
    const Vector3 a = eye(), grow{margin, margin, margin};
    // The character itself, then a little of the picture round it: above its head and to
    // either side, as the camera sees them.
    const Vector3 chest = aim(), up = transform()->up(), side = transform()->right();
    const Vector3 points[] = {chest, chest + up * 1.5f, chest + side * 1.2f, chest - side * 1.2f};
    Cover worst = Cover::None;
    for (Collider* c : body->GetComponentsInChildren<Collider>()) {
        if (c->isTrigger) continue;
        const Bounds box = c->bounds();
        // Clamping the eye to the box gives its nearest point, which is the eye itself when the
        // camera is inside. Squared lengths are compared: 1.5 becomes 2.25.
        const Vector3 closest = Vector3::Max(box.min(), Vector3::Min(box.max(), a));
        if ((closest - a).sqrMagnitude() < nearby * nearby) return Cover::Hero;
        for (size_t k = 0; k < 4; ++k) {
            const Vector3& b = points[k];
            // The outer points can raise the result no further than Around, so one success makes
            // the rest needless. The centre line is still tried for later colliders, since it can
            // raise the result to Hero.
            if (k > 0 && worst != Cover::None) break;
            if (!segmentMeetsBox(a, b, box.min() - grow, box.max() + grow)) continue;
            const float length = (b - a).magnitude();
            if (length < 1e-4f) continue;
            const Vector3 dir = (b - a) / length;
            // The shape itself, from both ends: the second ray also finds a camera inside it.
            RaycastHit hit;
            if (c->Raycast(Ray{a, dir}, hit, length) || c->Raycast(Ray{b, -dir}, hit, length)) {
                if (k == 0) return Cover::Hero;
                worst = Cover::Around;
            }
        }
    }
    return worst;
}

void SightLine::keepInFront() {
    // The camera's own place (whatever else moved it this frame), then drawn in to just in
    // front of the first surface between it and the character.
    Transform* t = transform();
    // The local position still holds last frame's pull. Removing it first stops the pull from
    // adding up: a camera resting at z = -5 and drawn in by 2 is stored at -3, and the base is -5
    // again.
    const Vector3 base = t->localPosition() - pull_;
    Transform* parent = t->parent();
    const Vector3 wanted = parent ? parent->TransformPoint(base) : base;
    Vector3 pull;
    if (target && blockers.value != 0) {
        const Vector3 from = aim(), to = wanted - from;
        const float length = to.magnitude();
        RaycastHit hit;
        if (length > 1e-3f &&
            Physics::SphereCast(from, 0.2f, to / length, hit, length, blockers, QueryTriggerInteraction::Ignore)) {
            // A surface hit at 3 puts the camera at 2.9. The floor of 0.3 keeps it from reaching
            // the aim point when a surface is very close.
            const Vector3 at = from + to / length * std::max(0.3f, hit.distance - 0.1f);
            pull = (parent ? parent->InverseTransformPoint(at) : at) - base;
        }
    }
    pull_ = pull;
    t->SetLocalPosition(base + pull_);
}

void SightLine::LateUpdate() {
    // Must come first, because Covers measures from the camera's final position.
    keepInFront();
    const float step = fadeSpeed * Time::unscaledDeltaTime;
    for (size_t i = 0; i < watched_.size();) {
        Watched& w = watched_[i];
        GameObject* body = w.body.get();
        if (!body) {
            // The index stays put, since the next entry slides into this slot.
            watched_.erase(watched_.begin() + (std::ptrdiff_t)i);
            continue;
        }
        w.age += Time::unscaledDeltaTime;
        const Cover cover = Covers(body);
        const bool fade = cover == Cover::Hero || (cover == Cover::Around && w.age >= grace);
        const float goal = fade ? fadeAlpha : 1.0f;
        // Clamped at the goal, so it cannot overshoot and a settled body skips setAlpha. At speed
        // 6, fading from 1 to 0.2 takes about 0.13 seconds.
        const float a = w.alpha < goal ? std::min(goal, w.alpha + step) : std::max(goal, w.alpha - step);
        if (a != w.alpha) {
            w.alpha = a;
            setAlpha(body, a);
        }
        ++i;
    }
}

/*
 * Switches characters between animation and ragdoll physics, restores joint anchors and rebinds
 * skinned meshes. RagdollToggle::Awake gathers the bodies and colliders that RagdollActive later
 * walks, and Start puts the character in the animated state. RagdollScaleFix and ResetBonemap each
 * do their work in their own Start and share nothing with the toggle.
 */
#include "game/titans/RagdollToggle.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(RagdollToggle) {
    GF_COMPONENT(RagdollToggle);
    GF_FIELDS(RagdollToggle, mainAnimator, mainCol, player, titan, ChildrenCollider, ChildrenRigidbody);
    GF_OPERATION(RagdollToggle, RagdollActive);
    GF_COMPONENT(RagdollScaleFix);
    GF_FIELDS(RagdollScaleFix, children, _connectedAnchor, _anchor);
    GF_OPERATION(RagdollScaleFix, FixJoints);
    GF_COMPONENT(ResetBonemap);
    GF_FIELDS(ResetBonemap, original, skin);
}

void RagdollToggle::Awake() {
    player = GetComponent<PlayerController>();
    titan = GetComponent<TitanManager>();
    mainAnimator = GetComponentInChildren<Animator>();
    // Emptied first so that entries already in the registered field are not kept alongside the
    // gathered ones.
    ChildrenCollider.clear();
    for (Collider* c : GetComponentsInChildren<Collider>()) ChildrenCollider.emplace_back(c);
    ChildrenRigidbody.clear();
    for (Rigidbody* rb : GetComponentsInChildren<Rigidbody>()) {
        ChildrenRigidbody.emplace_back(rb);
        // Multiplies the current mass, so a second pass would compound: 2 becomes 6, then 18.
        rb->SetMass(rb->mass * 3);
    }
}

void RagdollToggle::Start() { RagdollActive(false); }

void RagdollToggle::RagdollActive(bool active) {
    if (!titan)
        for (auto& c : ChildrenCollider)
            if (c) c->SetEnabled(active);
    for (auto& rb : ChildrenRigidbody)
        if (rb) rb->SetIsKinematic(!active);
    // Must follow the loop, which may have made this same body kinematic; the character's own body
    // stays dynamic in both states.
    if (Rigidbody* own = GetComponent<Rigidbody>()) own->SetIsKinematic(false);
    if (mainAnimator) mainAnimator->SetEnabled(!active);
    if (mainCol) mainCol->SetEnabled(!active);
    if (player) player->SetEnabled(!active);
    // Returning to the animated state does not switch on a manager that was off, so a disabled
    // titan stays disabled.
    if (titan && (titan->enabled() || active)) titan->SetEnabled(!active);
}

void RagdollScaleFix::Start() {
    children.clear();
    for (Transform* t : GetComponentsInChildren<Transform>()) children.emplace_back(t);
    // The three lists share one index. Transforms without a joint keep zero entries, which
    // FixJoints passes over.
    _connectedAnchor.assign(children.size(), Vector3{});
    _anchor.assign(children.size(), Vector3{});
    for (size_t i = 0; i < children.size(); ++i)
        if (Joint* j = children[i] ? children[i]->GetComponent<Joint>() : nullptr) {
            _connectedAnchor[i] = j->connectedAnchor;
            _anchor[i] = j->anchor;
        }
    FixJoints();
}

void RagdollScaleFix::FixJoints() {
    // All three lists are public fields whose lengths could differ, so the loop stops at the
    // shortest.
    for (size_t i = 0; i < children.size() && i < _anchor.size() && i < _connectedAnchor.size(); ++i)
        if (Joint* j = children[i] ? children[i]->GetComponent<Joint>() : nullptr) {
            j->connectedAnchor = _connectedAnchor[i];
            j->anchor = _anchor[i];
        }
}

void ResetBonemap::Start() {
    SkinnedMeshRenderer* s = GetComponent<SkinnedMeshRenderer>();
    SkinnedMeshRenderer* r = original ? original->GetComponent<SkinnedMeshRenderer>() : nullptr;
    if (!s || !r) return;
    // Built apart from s->bones because the name search still reads that list. The result follows
    // the original's order: if it lists Hip, Spine and this mesh has Spine, Hip, the outcome is
    // Hip, Spine. A slot without a match stays null.
    std::vector<Ref<Transform>> bones(s->bones.size());
    for (size_t i = 0; i < r->bones.size() && i < bones.size(); ++i) {
        if (!r->bones[i]) continue;
        const std::string& want = r->bones[i]->name();
        for (auto& b : s->bones)
            if (b && b->name() == want) {
                bones[i] = b;
                break;
            }
    }
    // Re-registers the renderer so the draw lists see the new mesh and bones.
    bool on = s->enabled();
    if (on) s->SetEnabled(false);
    s->sharedMesh = r->sharedMesh;
    s->bones = bones;
    if (on) s->SetEnabled(true);
}

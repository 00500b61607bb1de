#pragma once
// Switches a character between animated (bone bodies kinematic, animator and controller on)
// and ragdoll (bone bodies falling freely, all of that off). Serves the hero and the titans;
// a titan's colliders stay as they are in both states.
#include <vector>

#include "engine/core/behaviour.h"

class Animator;
class Collider;
class Rigidbody;
class PlayerController;
class TitanManager;

class RagdollToggle : public Behaviour {
public:
    Ref<Animator> mainAnimator;
    Ref<Collider> mainCol;
    Ref<PlayerController> player;
    Ref<TitanManager> titan;
    std::vector<Ref<Collider>> ChildrenCollider;
    std::vector<Ref<Rigidbody>> ChildrenRigidbody;

    void RagdollActive(bool active);

protected:
    void Awake() override;
    void Start() override;
};

// Records every joint anchor of the hierarchy at start-up and writes it back, so the joints
// keep the anchors authored for the rig.
class RagdollScaleFix : public Behaviour {
public:
    std::vector<Ref<Transform>> children;
    std::vector<Vector3> _connectedAnchor;
    std::vector<Vector3> _anchor;

    void FixJoints();

protected:
    void Start() override;
};

// Rebinds this skinned mesh to another model's mesh and bone order, matching bones by name.
class SkinnedMeshRenderer;
class ResetBonemap : public Behaviour {
public:
    Ref<GameObject> original;
    Ref<SkinnedMeshRenderer> skin;

protected:
    void Start() override;
};

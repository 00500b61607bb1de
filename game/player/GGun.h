#pragma once
// The grappling gun on the character: aims at the hook point while the rope is out and
// eases back to its authored pose otherwise.
#include "engine/core/behaviour.h"

class Grapple_Base;

class GGun : public Behaviour {
public:
    Quaternion originalrot;
    Ref<Grapple_Base> grapple;

    void Start() override;
    void Update() override;
};

// Marks the character's sword (the fail sequence drops it).
class Sword : public Behaviour {};

// Spins an object about chosen local axes (decoration).
class RotateGameObject : public Behaviour {
public:
    float degreesSpin = 0;
    bool x = true, y = true, z = true;

    void Update() override;
};

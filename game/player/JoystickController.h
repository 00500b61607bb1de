#pragma once
// Walks the city character with the virtual joystick's axes.
#include "engine/core/behaviour.h"

class Rigidbody;
class Animator;

class JoystickController : public Behaviour {
public:
    float speed = 8;
    float smoothRot = 0.1f;
    Ref<Transform> mesh;
    Ref<Rigidbody> rb;
    Ref<Animator> anim;

    void Start() override;
    void Update() override;
};

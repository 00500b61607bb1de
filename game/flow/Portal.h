#pragma once
// A city portal: the character's head walking in starts the next level (or, marked `soon`,
// plays the coming-soon notice).
#include "engine/core/behaviour.h"

class Portal : public Behaviour {
public:
    bool soon = false;
    bool hard = false;

    void OnTriggerEnter(Collider* other) override;
};

#pragma once
// The end volume of a level: the character running into it wins the level.
#include "engine/core/behaviour.h"

class End : public Behaviour {
public:
    void OnTriggerEnter(Collider* other) override;
};

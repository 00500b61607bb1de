#pragma once
// A city volume that marks one guide arrow as reached when the character's head walks in,
// then removes itself.
#include "engine/core/behaviour.h"

class GuideTrigger : public Behaviour {
public:
    int id = 0;  // index into MenuManager.guideArrows

    void OnTriggerEnter(Collider* other) override;
};

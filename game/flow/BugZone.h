#pragma once
// A volume the character should never reach (through a wall, off the map): it stops the
// run and shows the bug screen; the special kind also marks the save.
#include "engine/core/behaviour.h"

class BugZone : public Behaviour {
public:
    bool special = false;

    void OnTriggerEnter(Collider* other) override;
};

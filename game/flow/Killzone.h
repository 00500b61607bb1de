#pragma once
// A kill volume (a pit, the void under the level): the character falling in goes limp and
// the level is failed, with no revive.
#include "engine/core/behaviour.h"

class Killzone : public Behaviour {
public:
    void OnTriggerEnter(Collider* other) override;
};

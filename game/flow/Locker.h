#pragma once
// Shows a locked or an unlocked look by the saved level.
#include "engine/core/behaviour.h"

class Locker : public Behaviour {
public:
    Ref<GameObject> locked;
    Ref<GameObject> unlocked;
    int unlockLevel = 10;

    void Start() override;
};

#pragma once
// Placed on a level template's root: the kill options of the level manager that this level
// asks for (sliced titans, kills that leave the character under physics). Applied as the
// template is instantiated, before the titans inside it wake and read them.
#include "engine/core/behaviour.h"

class LevelSettings : public Behaviour {
public:
    bool sliceable = false;
    bool face = false;

protected:
    void Awake() override;
};

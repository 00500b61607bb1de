#pragma once
// Scene-editing actions for the house plots (run from the console or an editor, never by
// the game itself).
#include "engine/core/behaviour.h"

class HouseTools : public Behaviour {
public:
    // Every plot's upgraded look takes the rotation of its built look.
    void RotateHouses();
};

#pragma once
// The component behind the house build and upgrade panels.
#include "engine/core/behaviour.h"

class House;

class HouseUI : public Behaviour {
public:
    Ref<House> houseCur;  // the plot entered last; stays set after leaving

    // Refreshes both panels for houseCur.
    void UpdateColor();
};

#pragma once
// The component behind the construction panel.
#include "engine/core/behaviour.h"

class Construction;

class ConstructionUI : public Behaviour {
public:
    Ref<Construction> consCur;  // the unbuilt construction entered last; never cleared

    // Refreshes the panel for consCur.
    void UpdateColor();
};

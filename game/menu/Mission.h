#pragma once
// One row of the missions page.
#include "engine/core/behaviour.h"

class Mission : public Behaviour {
public:
    // Rewrites the row's texts.
    void Refresh();
};

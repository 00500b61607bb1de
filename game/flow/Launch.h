#pragma once
// The start-up scene's only component: applies the A/B-test cohort to the ad settings,
// then moves on to the city.
#include "engine/core/behaviour.h"

class Launch : public Behaviour {
protected:
    void Start() override;
};

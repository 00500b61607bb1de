#pragma once
// The character's health in a level, shown as a row of hearts (50 points a heart, halves
// for 25). The saved "hp" upgrade sets the start; hard levels always start with two.
#include <vector>

#include "engine/core/behaviour.h"

class HP : public Behaviour {
public:
    std::vector<Ref<Transform>> hearts;  // slots, left to right; each slot's first child has the fill image
    int HPstart = 150;
    int HPnow = 150;

    // Redraws the hearts from HPstart and HPnow and punches the row.
    void UpdateHP();
    Routine PunchScaleCor(Ref<Transform> obj);

    void Start() override;

private:
    void resetSlots(int shown);
    void setFill(int slot, float amount);
};

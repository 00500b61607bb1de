#pragma once
// A house plot of the city: a for-sale site with its price boards, a built house or an
// upgraded one, by the plot's level stored under "house" + id (0, 1, 2).
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

class Text;

class House : public Behaviour {
public:
    int id = 0;
    Ref<GameObject> construction;         // the for-sale look
    std::vector<Ref<GameObject>> builds;  // [0] built, [1] upgraded
    Ref<Text> priceText;                  // board: coins for a build
    Ref<Text> citizenText;                // board: citizens needed for a build

    // "house" + id.
    std::string key() const { return "house" + std::to_string(id); }
    int level() const;
    // Shows the look for the plot's level (at start-up and after every press of a house panel).
    void ShowLook();

protected:
    void Start() override { ShowLook(); }
};

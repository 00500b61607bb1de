#pragma once
// A house plot: for sale, built or upgraded; its level is stored under "house" + id.
#include <vector>

#include "engine/core/behaviour.h"

class Text;

class House : public Behaviour {
public:
    int id = 0;
    Ref<GameObject> construction;         // the for-sale look
    std::vector<Ref<GameObject>> builds;  // 0: built look, 1: upgraded look
    Ref<Text> priceText;
    Ref<Text> citizenText;
};

#pragma once
// A one-time city building: a for-sale site that, once bought, stays built for good.
// Its built state is stored under id + "cons".
#include <string>

#include "engine/core/behaviour.h"

class Construction : public Behaviour {
public:
    std::string id;
    Ref<GameObject> construction;  // the for-sale look
    Ref<GameObject> build;         // the working building
    int price = 0;
};

#pragma once
// A one-time city building: a for-sale site that, once bought, stays built for good.
// Its built state is stored under id + "cons".
#include <string>

#include "engine/core/behaviour.h"

class Text;

class Construction : public Behaviour {
public:
    std::string id;
    Ref<GameObject> construction;  // the for-sale look
    Ref<GameObject> build;         // the working building
    int price = 0;
    Ref<Text> priceText;  // the price board on the for-sale look

    // id + "cons".
    std::string key() const { return id + "cons"; }
    bool built() const;
    // Shows the look for the stored state (at start-up and after a build).
    void ShowLook();

protected:
    void Start() override { ShowLook(); }
};

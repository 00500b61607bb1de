#pragma once
// The city base: standing close to it shows the city totals panel.
#include "engine/core/behaviour.h"

class CityUI;

class CityBase : public Behaviour {
public:
    Ref<Transform> player;
    Ref<CityUI> CUI;

    // Strictly closer than this shows the panel.
    static constexpr float kRange = 2.0f;

    void Start() override;
    void Update() override;
};

#pragma once
// The guide arrows that point a new player at the city's stations until each is reached.
#include <vector>

#include "engine/core/behaviour.h"

class MenuManager : public Behaviour {
public:
    std::vector<Ref<GameObject>> guideArrows;

    // Marks guide arrow `id` as reached for good and shrinks it away.
    void TriggerGuide(int id);

    void Start() override;
};

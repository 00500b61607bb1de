#pragma once
// A pointer by the hero that turns towards the neck of the nearest titan and pops in when the
// last titan standing is far away and out of view.
#include "engine/core/behaviour.h"

class ProgressionBar;
class TitanManager;

class Arrow : public Behaviour {
public:
    bool enable = false;
    Ref<Transform> curTM;
    Ref<Transform> player;
    Ref<ProgressionBar> progression;

    TitanManager* CloseTitan() const;

protected:
    void Start() override;
    void Update() override;
};

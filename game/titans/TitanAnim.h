#pragma once
// On a titan's animated body: the end events of its clips land here and hand the body back
// to the rest pose of the walk that follows; the walks' foot plants land here too.
#include "engine/core/behaviour.h"

class TitanManager;

class TitanAnim : public Behaviour {
public:
    Ref<TitanManager> TM;

    void ResetRoot();
    void ResetRootTurn();
    void ResetRootAttack();
    // A walk clip's foot coming down: heard by distance, and felt as a light shake close by.
    void Footfall();

protected:
    void Start() override;
};

#pragma once
// On a titan's animated body: the end events of its clips land here and hand the body back
// to the rest pose of the walk that follows.
#include "engine/core/behaviour.h"

class TitanManager;

class TitanAnim : public Behaviour {
public:
    Ref<TitanManager> TM;

    void ResetRoot();
    void ResetRootTurn();
    void ResetRootAttack();

protected:
    void Start() override;
};

#pragma once
// One flying coin: pops in where it was spawned, waits, then flies to the counter's coin
// icon while its size blends to the icon's, and lands with a tick and a punch of the icon.
#include "engine/core/behaviour.h"

class RectTransform;

class CoinFx : public Behaviour {
public:
    bool lerp = false;
    float speed = 3.5f;
    float progression = 0;
    Vector2 StartPos;
    Ref<Transform> EndPos;
    Vector2 StartSize;
    Vector2 EndSize{50, 50};
    Ref<RectTransform> RT;

    void Start() override;
    void Update() override;

private:
    Routine WaitCor();
};

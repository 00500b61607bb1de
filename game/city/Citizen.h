#pragma once
// A citizen walking the street graph: heads for a node, picks one of its neighbours on
// arrival, changes pace every few seconds, turns towards where it moves, looks at the
// player with its head, and takes a new goal when it has been stuck for 3 s.
#include "engine/core/behaviour.h"

class Road;
class Animator;
class Rigidbody;

class Citizen : public Behaviour {
public:
    Ref<Road> currentAim;
    float speed = 1750;   // base walking force per second
    float randSpeed = 0;  // the current pace
    float timerStuck = 0;
    Ref<Animator> anim;
    Ref<Rigidbody> rb;

    Road* CloseRoad() const;
    void RandomAim();
    Routine RandomSpeed();

protected:
    void Start() override;
    void FixedUpdate() override;
};

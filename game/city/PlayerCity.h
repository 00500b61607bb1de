#pragma once
// On the walking city character: recognises the stations it walks into, stays in and
// leaves, and switches their panels on the switchboard.
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"

class CityUI;
class TimerUI;
class Collider;
class Timer;

class PlayerCity : public Behaviour {
public:
    Ref<CityUI> city;    // the scene's panel switchboard
    Ref<TimerUI> timer;  // the scene's timed-unlock panel

    // Trigger colliders the character touches now (stations, portals, guide triggers), for
    // scripts that walk it somewhere and need to know when it has arrived.
    std::vector<Collider*> touching() const;

    void Start() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

    // The station rules, one station object at a time (the object carrying the rigid body
    // of the touched trigger).
    void EnterStation(GameObject* s);
    void StayStation(GameObject* s);
    void ExitStation(GameObject* s);

private:
    // The character has several colliders (body and head): a station counts as entered on
    // the first of them and left with the last, and its stay rule runs once per step.
    struct Contact {
        Ref<Collider> collider;
        int count = 0;
        double lastStay = -1;
    };
    std::unordered_map<uint64_t, Contact> contacts_;
};

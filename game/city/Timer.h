#pragma once
// A city station that opens only after a waiting time; the seconds still to wait are
// stored under id + "timer".
#include <string>

#include "engine/core/behaviour.h"

class Timer : public Behaviour {
public:
    std::string id;
    int timeToWait = 86400;  // full waiting time in seconds
    Ref<GameObject> timer;   // the countdown look
    Ref<GameObject> build;   // the unlocked look
    float clock = 0;         // seconds gathered towards the next one-second tick
};

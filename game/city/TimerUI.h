#pragma once
// The component behind the timed-unlock panel.
#include "engine/core/behaviour.h"

class Timer;

class TimerUI : public Behaviour {
public:
    Ref<Timer> timerCur;  // the timer of the station entered last
};

#pragma once
// The timed-unlock panel: its button skips the rest of the current station's wait for a
// fully watched rewarded video.
#include "engine/core/behaviour.h"

class Timer;

class TimerUI : public Behaviour {
public:
    Ref<Timer> timerCur;  // the timer of the station the character entered last

    void SkipTime();
    void SkipTimeComplete();
};

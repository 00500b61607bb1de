#pragma once
// A city station that opens only after a waiting time; the seconds still to wait are
// stored under id + "timer", count down once a second while the city runs and drop by the
// time measured away at each start-up. At 0 the station shows its unlocked look and the
// timer removes itself.
#include <string>

#include "engine/core/behaviour.h"

class Text;
class Image;

class Timer : public Behaviour {
public:
    std::string id;
    int timeToWait = 86400;  // full waiting time in seconds
    Ref<Text> timerTxt;      // the clock text
    Ref<Image> timerFill;    // fill amount: the share of the wait already over
    Ref<GameObject> timer;   // the countdown look
    Ref<GameObject> build;   // the unlocked look
    float clock = 0;         // seconds gathered towards the next one-second tick

    // The start-up: deducts the time away, shows the right look, removes itself at 0.
    // Runs before the first frame, after a return from the background and after a skip.
    void Restart();
    void UpdateText();
    // "HH:MM:SS" with at least two digits each.
    static std::string ClockText(int seconds);
    std::string key() const { return id + "timer"; }

protected:
    void Start() override;
    void Update() override;

private:
    bool clampLogged_ = false;
};

// A timed station's clock on screen: keeps its "Content" child over the station's countdown
// look, shown only while that look is (so it goes with the timer when the station opens).
class TimerLabel : public Behaviour {
public:
    Ref<Transform> target;       // the station's countdown look
    Vector3 offset{0, 3.2f, 0};  // above the look, in world units
    Ref<GameObject> content;

protected:
    void LateUpdate() override;
};

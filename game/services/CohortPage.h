#pragma once
// The simulated services' developer cohort menu: a small page over the screen with a
// button per cohort the game knows (and one for none); a pick is the cohort the services
// report from then on, for this run.
#include "engine/core/behaviour.h"

class Text;

class CohortPage : public Behaviour {
public:
    Ref<Text> currentTxt;

    // 0: none, 1 "Less Ads", 2 "Timer", 3 "Full Neck", 4 "Less Onboarding".
    void Pick(int index);
    void Close();

    void Start() override;
};

// Opens the page in the active scene unless it is open already; true when it opened.
bool OpenCohortPage();

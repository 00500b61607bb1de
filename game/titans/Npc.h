#pragma once
// Marks a citizen: a captive of a titan (cheered when it dies) or the level's citizen that the
// win lifts onto the end platform next to the hero.
#include "engine/core/behaviour.h"

class Animator;

class Npc : public Behaviour {
public:
    Ref<Animator> anim;
};

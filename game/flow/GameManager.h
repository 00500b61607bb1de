#pragma once
// The level manager. This holds what the level's other components read today (hard
// mode); the level set-up, win, fail and kill rewards come with the level flow.
#include "engine/core/behaviour.h"

class GameManager : public Behaviour {
public:
    bool hard = false;  // set in "GAME_HARD"
};

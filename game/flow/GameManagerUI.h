#pragma once
// The level HUD and result screens; the screens come with the level flow.
#include "engine/core/behaviour.h"

class GameManagerUI : public Behaviour {};

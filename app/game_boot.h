#pragma once
// The game's start-up: publisher services, scene sources, terms. Called once by the
// executable after the engine services are up.
#include "app/app.h"

bool GameBoot(const AppOptions& o);

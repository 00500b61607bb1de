#include "app/game_boot.h"

bool GameBoot(const AppOptions&) { return true; }

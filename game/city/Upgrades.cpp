#include "game/city/Upgrades.h"

#include "engine/core/registry.h"
#include "game/flow/SavedProgress.h"

GF_COMPONENT(Upgrades);

void Upgrades::Awake() { SavedProgress::RunAtCityStart(*this); }

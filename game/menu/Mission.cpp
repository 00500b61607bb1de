#include "game/menu/Mission.h"

#include "engine/core/registry.h"

GF_COMPONENT(Mission);
GF_OPERATION(Mission, Refresh);

void Mission::Refresh() {}

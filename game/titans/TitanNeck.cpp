#include "game/titans/TitanNeck.h"

#include "engine/core/registry.h"

GF_COMPONENT(TitanNeck);

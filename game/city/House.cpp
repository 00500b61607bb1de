#include "game/city/House.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"

GF_COMPONENT(House);
GF_FIELDS(House, id, construction, builds, priceText, citizenText);

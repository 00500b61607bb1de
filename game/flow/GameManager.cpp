#include "game/flow/GameManager.h"

#include "engine/assets/fields.h"

GF_COMPONENT(GameManager);
GF_FIELDS(GameManager, hard);

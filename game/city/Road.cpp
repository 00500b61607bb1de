/*
 * Registers the street node and its links with the engine.
 */
#include "game/city/Road.h"

#include "engine/assets/fields.h"

GF_COMPONENT(Road);
GF_FIELDS(Road, connects);

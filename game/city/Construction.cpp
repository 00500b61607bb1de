#include "game/city/Construction.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"

GF_INSTALL(Construction) {
    GF_COMPONENT(Construction);
    GF_FIELDS(Construction, id, construction, build, price);
}

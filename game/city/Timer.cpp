#include "game/city/Timer.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"

GF_INSTALL(Timer) {
    GF_COMPONENT(Timer);
    GF_FIELDS(Timer, id, timeToWait, timer, build, clock);
}

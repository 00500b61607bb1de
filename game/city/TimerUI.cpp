#include "game/city/TimerUI.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "game/city/Timer.h"

GF_COMPONENT(TimerUI);
GF_FIELDS(TimerUI, timerCur);

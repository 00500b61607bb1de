#include "game/city/HouseUI.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "game/city/House.h"

GF_COMPONENT(HouseUI);
GF_FIELDS(HouseUI, houseCur);
GF_OPERATION(HouseUI, UpdateColor);

void HouseUI::UpdateColor() {}

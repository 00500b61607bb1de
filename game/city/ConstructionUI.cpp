#include "game/city/ConstructionUI.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "game/city/Construction.h"

GF_COMPONENT(ConstructionUI);
GF_FIELDS(ConstructionUI, consCur);
GF_OPERATION(ConstructionUI, UpdateColor);

void ConstructionUI::UpdateColor() {}

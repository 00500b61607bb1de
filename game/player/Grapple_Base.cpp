#include "game/player/Grapple_Base.h"

#include "engine/assets/fields.h"

GF_COMPONENT(Grapple_Base);
GF_FIELDS(Grapple_Base, IsHooked, IsHookedToRigid);
GF_OPERATION(Grapple_Base, UnHook);

void Grapple_Base::UnHook() {
    IsHooked = false;
    IsHookedToRigid = false;
}

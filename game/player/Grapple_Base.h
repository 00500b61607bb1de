#pragma once
// The grappling hook. The rope itself (shots, reeling, pull mode) comes with the hook
// feature; the state the controller asks about is here.
#include "engine/core/behaviour.h"

class Grapple_Base : public Behaviour {
public:
    bool IsHooked = false;
    bool IsHookedToRigid = false;
    void UnHook();
};

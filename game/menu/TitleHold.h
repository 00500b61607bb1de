#pragma once
// On the title: a finger going down on it and coming up again reach the menu's title
// gestures (a tap on it is the title button's own click).
#include "engine/core/behaviour.h"

class MenuManagerUI;

class TitleHold : public Behaviour {
public:
    Ref<MenuManagerUI> menu;

    void Update() override;

private:
    bool down_ = false;
};

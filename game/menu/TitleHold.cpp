/*
 * Turns a press that begins inside this object's rectangle into TitleStart on the menu, and the
 * release that follows into TitleStop.
 */
#include "game/menu/TitleHold.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/menu/MenuManagerUI.h"

GF_INSTALL(TitleHold) {
    GF_COMPONENT(TitleHold);
    GF_FIELDS(TitleHold, menu);
}

void TitleHold::Update() {
    MenuManagerUI* m = menu.get();
    if (!m) return;
    if (Input::GetMouseButtonDown(0)) {
        RectTransform* rt = GetComponent<RectTransform>();
        Vector3 p = Input::mousePosition();
        if (rt && rt->ContainsScreenPoint({p.x, p.y})) {
            down_ = true;
            m->TitleStart();
        }
    }
    // The release counts wherever the pointer is by then, because down_ remembers where the press
    // began.
    if (down_ && Input::GetMouseButtonUp(0)) {
        down_ = false;
        m->TitleStop();
    }
}

#include "game/city/Construction.h"

#include "engine/assets/fields.h"
#include "engine/core/numtext.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"

GF_COMPONENT(Construction);
GF_FIELDS(Construction, id, construction, build, price, priceText);

bool Construction::built() const { return PlayerPrefs::GetInt(key(), 0) == 1; }

void Construction::ShowLook() {
    bool b = built();
    if (GameObject* c = construction.get()) c->SetActive(!b);
    if (GameObject* w = build.get()) w->SetActive(b);
    if (!b)
        if (Text* t = priceText.get()) t->text = NumberText(price);
}

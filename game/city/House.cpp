#include "game/city/House.h"

#include "engine/assets/fields.h"
#include "engine/core/numtext.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"

GF_COMPONENT(House);
GF_FIELDS(House, id, construction, builds, priceText, citizenText);

int House::level() const { return PlayerPrefs::GetInt(key(), 0); }

void House::ShowLook() {
    if (GameObject* c = construction.get()) c->SetActive(false);
    for (auto& b : builds)
        if (GameObject* go = b.get()) go->SetActive(false);
    int L = level();
    if (L == 0) {
        if (GameObject* c = construction.get()) c->SetActive(true);
        if (Text* t = priceText.get()) t->text = NumberText(PlayerPrefs::GetInt("housePrice", 0));
        if (Text* t = citizenText.get()) t->text = NumberText(PlayerPrefs::GetInt("housePriceC", 0));
    } else if ((L == 1 || L == 2) && (size_t)L <= builds.size()) {
        if (GameObject* go = builds[(size_t)L - 1].get()) go->SetActive(true);
    }
}

#include "game/city/HouseTools.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "game/city/House.h"

GF_COMPONENT(HouseTools);
GF_OPERATION(HouseTools, RotateHouses);

void HouseTools::RotateHouses() {
    Scene* s = gameObject()->scene();
    if (!s) return;
    for (House* h : s->FindObjectsOfType<House>(true)) {
        if (h->builds.size() < 2) continue;
        GameObject* built = h->builds[0].get();
        GameObject* upgraded = h->builds[1].get();
        if (built && upgraded) upgraded->transform()->SetRotation(built->transform()->rotation());
    }
}

#include "game/city/CityBase.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "game/city/CityUI.h"
#include "game/city/PlayerCity.h"

GF_INSTALL(CityBase) {
    GF_COMPONENT(CityBase);
    GF_FIELDS(CityBase, player, CUI);
}

void CityBase::Start() {
    Scene& s = *gameObject()->scene();
    if (PlayerCity* p = s.FindObjectOfType<PlayerCity>()) player = p->transform();
    CUI = s.FindObjectOfType<CityUI>(true);
}

void CityBase::Update() {
    CityUI* ui = CUI.get();
    Transform* p = player.get();
    if (!ui || !p) return;
    const float d = (transform()->position() - p->position()).magnitude();
    if (!ui->city && d < kRange) {
        ui->city = true;
        ui->UpdateTexts();
        return;
    }
    if (ui->city && d >= kRange) ui->city = false;
}

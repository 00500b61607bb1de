#include "game/city/CityUI.h"

#include <array>

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/core/numtext.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/HouseUI.h"
#include "game/menu/Mission.h"
#include "game/player/JoystickController.h"

GF_INSTALL(CityUI) {
    GF_COMPONENT(CityUI);
    GF_FIELDS(CityUI, homeAnim, cityAnim, constructionAnim, houseAnim, houseBAnim, offlineAnim, titanlabAnim,
              missionsAnim, timerAnim, city, construction, house, houseB, offline, titanlab, missions, timer,
              citizensTxt, housesTxt, totalOfflineTxt, totalOfflineTxtC, player);
    GF_REQUIRED(CityUI, homeAnim, cityAnim, constructionAnim, houseAnim, houseBAnim, offlineAnim, titanlabAnim,
                missionsAnim, timerAnim, citizensTxt, housesTxt, totalOfflineTxt, totalOfflineTxtC);
    GF_OPERATION(CityUI, UpdateTexts);
}

namespace {
// The nine panels, the home panel first.
std::array<Ref<Animator>*, 9> panelsOf(CityUI& u) {
    return {&u.homeAnim,    &u.cityAnim,     &u.constructionAnim, &u.houseAnim, &u.houseBAnim,
            &u.offlineAnim, &u.titanlabAnim, &u.missionsAnim,     &u.timerAnim};
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->text = s;
}

// The animator scales the panel by "blendUI"; its group fades with it, and a panel on its
// way out takes no presses.
void blend(const Ref<Animator>& a, float target) {
    Animator* anim = a.get();
    if (!anim) return;
    const float v = Mathf::Lerp(anim->GetFloat("blendUI"), target, CityUI::kBlend);
    anim->SetFloat("blendUI", v);
    if (CanvasGroup* g = anim->GetComponent<CanvasGroup>()) {
        // The blend only nears 0; a panel that has all but gone is not drawn at all.
        g->alpha = v < 0.002f ? 0.0f : v;
        g->interactable = g->blocksRaycasts = v > 0.5f && target > 0;
    }
}
}  // namespace

void CityUI::SwitchState(const std::string& id, bool enable) {
    Scene& s = *gameObject()->scene();
    if (id == "House") {
        houseB = enable;
        if (HouseUI* h = s.FindObjectOfType<HouseUI>()) h->UpdateColor();
    } else if (id == "Offline") {
        offline = enable;
    } else if (id == "Titanlab") {
        titanlab = enable;
    } else if (id == "Missions") {
        missions = enable;
        if (enable)
            for (Mission* m : s.FindObjectsOfType<Mission>()) m->Refresh();
    }
}

void CityUI::UpdateTexts() {
    const int houses = PlayerPrefs::GetInt("houses"), upgraded = PlayerPrefs::GetInt("houses2");
    setText(citizensTxt, "x " + NumberText(PlayerPrefs::GetInt("citizens")));
    setText(housesTxt, "x " + NumberText(houses));
    long long perDay = (long long)(houses + upgraded) * 100;
    if (PlayerPrefs::GetInt("offlinecons") != 0) perDay += (long long)PlayerPrefs::GetInt("offline") * 24;
    setText(totalOfflineTxt, std::to_string(perDay));
    setText(totalOfflineTxtC, NumberText(houses + upgraded));
}

bool CityUI::Covers(const UIRect& r) {
    if (coversFrame_ != (long long)Time::frameCount) {
        coversFrame_ = (long long)Time::frameCount;
        covers_.clear();
        auto add = [this](Transform* parent) {
            for (Transform* ch : parent->children())
                if (ch->gameObject()->activeInHierarchy())
                    if (RectTransform* rt = ch->gameObject()->GetComponent<RectTransform>())
                        covers_.push_back(rt->screenRect());
        };
        for (const Ref<Animator>* p : panelsOf(*this))
            if (Animator* a = p->get(); a && a->GetFloat("blendUI") > 0.3f) add(a->transform());
        if (Transform* top = transform()->Find("TopBar")) add(top);
    }
    for (const UIRect& c : covers_)
        if (r.x < c.xMax() && c.x < r.xMax() && r.y < c.yMax() && c.y < r.yMax()) return true;
    return false;
}

void CityUI::Start() {
    if (JoystickController* j = gameObject()->scene()->FindObjectOfType<JoystickController>()) player = j->transform();
    UpdateTexts();
    for (Ref<Animator>* p : panelsOf(*this)) {
        Animator* a = p->get();
        if (!a) continue;
        a->gameObject()->SetActive(true);
        a->SetFloat("blendUI", p == &homeAnim ? 1.0f : 0.0f);
    }
}

void CityUI::Update() {
    Transform* p = player.get();
    blend(homeAnim, p && p->position().magnitude() <= 2.0f ? 1.0f : 0.0f);
    blend(cityAnim, city ? 1.0f : 0.0f);
    blend(constructionAnim, construction ? 1.0f : 0.0f);
    blend(houseAnim, house ? 1.0f : 0.0f);
    blend(houseBAnim, houseB ? 1.0f : 0.0f);
    blend(offlineAnim, offline ? 1.0f : 0.0f);
    blend(titanlabAnim, titanlab ? 1.0f : 0.0f);
    blend(missionsAnim, missions ? 1.0f : 0.0f);
    blend(timerAnim, timer ? 1.0f : 0.0f);
}

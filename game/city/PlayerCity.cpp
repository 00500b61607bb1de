/*
 * Counts trigger contacts per collider id and passes the first entry, one stay per physics step
 * and the last exit on to the station rules. Those rules read the station's components and its
 * saved build state to pick a panel: a timer comes first, then an unbuilt construction, then an
 * unbuilt house, and otherwise the panel is switched by the station's tag. Start finds the
 * switchboard; while it is missing the three rules do nothing. Entering also hands the timer,
 * construction or house to its panel, while staying just raises the flag again.
 */
#include "game/city/PlayerCity.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/city/CityUI.h"
#include "game/city/Construction.h"
#include "game/city/ConstructionUI.h"
#include "game/city/House.h"
#include "game/city/HouseUI.h"
#include "game/city/Timer.h"
#include "game/city/TimerUI.h"
#include "game/menu/MenuManagerUI.h"
#include "game/services/Brevlo.h"

GF_INSTALL(PlayerCity) {
    GF_COMPONENT(PlayerCity);
    GF_FIELDS(PlayerCity, city, timer);
}

namespace {
Timer* timerOf(GameObject* s) {
    if (Timer* t = s->GetComponent<Timer>()) return t;
    return s->GetComponentInChildren<Timer>(true);
}

// Null counts as not unbuilt, so callers can pass a GetComponent result straight in and fall
// through to the next rule when the station lacks that component.
bool unbuilt(Construction* c) { return c && PlayerPrefs::GetInt(c->id + "cons") == 0; }
bool unbuilt(House* h) { return h && PlayerPrefs::GetInt("house" + std::to_string(h->id)) == 0; }

// The station a trigger belongs to: the object of its attached rigid body, if any.
GameObject* stationOf(Collider* c) {
    Rigidbody* rb = c ? c->attachedRigidbody() : nullptr;
    return rb ? rb->gameObject() : nullptr;
}
}  // namespace

void PlayerCity::Start() {
    Scene& s = *gameObject()->scene();
    city = s.FindObjectOfType<CityUI>(true);
    timer = s.FindObjectOfType<TimerUI>(true);
}

std::vector<Collider*> PlayerCity::touching() const {
    std::vector<Collider*> out;
    // An entry can outlive its collider; such an entry yields null here and is left out.
    for (auto& [id, c] : contacts_)
        if (Collider* col = c.collider.get()) out.push_back(col);
    return out;
}

void PlayerCity::OnTriggerEnter(Collider* other) {
    if (!other || !other->isTrigger) return;
    Contact& c = contacts_[other->id().key()];
    c.collider = other;
    // With two character colliders in one trigger the count runs 1, 2, then 1, 0: EnterStation
    // runs at the first 1 and ExitStation at 0.
    if (++c.count > 1) return;
    if (GameObject* s = stationOf(other)) EnterStation(s);
}

void PlayerCity::OnTriggerStay(Collider* other) {
    if (!other || !other->isTrigger) return;
    auto it = contacts_.find(other->id().key());
    if (it == contacts_.end() || it->second.lastStay == Time::fixedTimeAsDouble) return;
    it->second.lastStay = Time::fixedTimeAsDouble;
    if (GameObject* s = stationOf(other)) StayStation(s);
}

void PlayerCity::OnTriggerExit(Collider* other) {
    if (!other) return;
    auto it = contacts_.find(other->id().key());
    // An exit with no recorded entry is ignored. The entry is erased before ExitStation runs, so
    // touching() no longer lists this trigger by then.
    if (it == contacts_.end() || --it->second.count > 0) return;
    contacts_.erase(it);
    if (GameObject* s = stationOf(other)) ExitStation(s);
}

void PlayerCity::EnterStation(GameObject* s) {
    CityUI* ui = city.get();
    if (!ui) return;
    Scene& scene = *gameObject()->scene();
    if (Timer* t = timerOf(s)) {
        if (TimerUI* tui = timer.get()) tui->timerCur = t;
        // When no video is available on entry the flag stays as it was; StayStation asks again, so
        // the panel can still open while the character stands here.
        if (Brevlo::IsRewardedVideoAvailable()) ui->timer = true;
        return;
    }
    Construction* cons = s->GetComponent<Construction>();
    if (unbuilt(cons)) {
        ui->construction = true;
        if (ConstructionUI* cui = scene.FindObjectOfType<ConstructionUI>(true)) {
            cui->consCur = cons;
            cui->UpdateColor();
        }
        return;
    }
    if (House* h = s->GetComponent<House>()) {
        // The house is handed over even when already built: it then falls through to the tag
        // switch below, and the panel must know which plot it shows.
        if (HouseUI* hui = scene.FindObjectOfType<HouseUI>(true)) {
            hui->houseCur = h;
            hui->UpdateColor();
        }
        if (unbuilt(h)) {
            ui->house = true;
            return;
        }
    }
    if (s->CompareTag("Shop")) {
        if (MenuManagerUI* menu = scene.FindObjectOfType<MenuManagerUI>(true)) menu->Soon();
    } else {
        ui->SwitchState(s->tag, true);
    }
}

void PlayerCity::StayStation(GameObject* s) {
    CityUI* ui = city.get();
    if (!ui) return;
    if (timerOf(s)) {
        if (Brevlo::IsRewardedVideoAvailable()) ui->timer = true;
    } else if (unbuilt(s->GetComponent<Construction>())) {
        ui->construction = true;
    } else if (unbuilt(s->GetComponent<House>())) {
        ui->house = true;
    } else {
        ui->SwitchState(s->tag, true);
    }
}

void PlayerCity::ExitStation(GameObject* s) {
    CityUI* ui = city.get();
    if (!ui) return;
    // A finished Timer destroys its own component, so timerOf may find nothing on leaving. A
    // direct child named "Timer" still marks the station, and the flag raised earlier is lowered.
    Transform* named = s->transform()->Find("Timer");
    if (timerOf(s) || (named && named->parent() == s->transform())) ui->timer = false;
    if (unbuilt(s->GetComponent<Construction>())) {
        ui->construction = false;
    } else if (unbuilt(s->GetComponent<House>())) {
        ui->house = false;
    } else {
        ui->SwitchState(s->tag, false);
    }
}

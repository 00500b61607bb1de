/*
 * Replays queued preference writes inside one batch, and adds clamped price arithmetic and the
 * scene helpers around a purchase. A seller fills a Sale, calls Commit, and then refreshes the
 * screen: RollWallet reads the stored balance, so rolling before the commit would show the old
 * one. The wallet, counter and hub helpers look their objects up at each call and tolerate a
 * missing one, so no pointers are kept between purchases.
 */
#include "game/city/Sale.h"

#include <climits>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CityUI.h"
#include "game/city/CoinManager.h"
#include "game/city/Upgrade.h"
#include "game/menu/MenuManagerUI.h"
#include "game/services/Brevlo.h"

void Sale::SetInt(const std::string& key, int value) { writes_.push_back({key, false, value, 0}); }
void Sale::SetFloat(const std::string& key, float value) { writes_.push_back({key, true, 0, value}); }

bool Sale::Commit() {
    PrefsBatch batch;
    for (const Write& w : writes_) {
        if (w.isFloat)
            PlayerPrefs::SetFloat(w.key, w.f);
        else
            PlayerPrefs::SetInt(w.key, w.i);
    }
    // The queue is emptied whether or not the commit succeeds: the values already sit in the
    // batch, and a second Commit must not replay them over newer ones.
    writes_.clear();
    if (batch.Commit()) return true;
    Log::Warn("city: a purchase is not saved yet (" + PlayerPrefs::Trouble() +
              "); it will be, whole, when saving works");
    return false;
}

float Prices::Charge(float balance, int price) { return price > 0 ? balance - (float)price : balance; }

bool Prices::Covers(float balance, int price) { return balance >= (float)price; }

int Prices::AddCapped(int a, int b) {
    // Both operands are widened before the addition; adding as int would overflow before the range
    // checks could see it.
    long long s = (long long)a + (long long)b;
    if (s > INT_MAX) return INT_MAX;
    if (s < INT_MIN) return INT_MIN;
    return (int)s;
}

int Prices::CutToWhole(int value, float factor) {
    // The range is checked before the cast because converting an out-of-range float to int is
    // undefined. The negated comparison also catches NaN, which compares false and so gives
    // INT_MAX.
    float product = (float)value * factor;
    // 2^31 is the first float past the int range on either side.
    if (!(product < 2147483648.0f)) return INT_MAX;
    if (!(product > -2147483648.0f)) return INT_MIN;
    return (int)product;  // conversion cuts towards zero
}

int Seller::SavedLevel() { return PlayerPrefs::GetInt("level", 1); }

Routine Seller::InterstitialCor() {
    co_await WaitForSeconds{0.5f};
    // The level is read after the wait, so a level gained during that half second counts.
    if (SavedLevel() >= 3) Brevlo::ShowInterstitial(nullptr, false, "");
}

void Seller::WatchForReward(Behaviour& owner, std::function<void()> onWatched) {
    // The callback may arrive after the owner is destroyed, so it holds a Ref it can test instead
    // of the plain reference.
    Ref<Behaviour> who = &owner;
    Brevlo::ShowRewardedVideo([who, onWatched](bool watched) {
        if (watched && who) onWatched();
    });
}

namespace {
CoinManager* wallet(const Component& seller) {
    Scene* s = seller.gameObject()->scene();
    return s ? s->FindObjectOfType<CoinManager>() : nullptr;
}
}  // namespace

void Seller::RollWallet(const Component& seller, bool truncate) {
    if (CoinManager* cm = wallet(seller))
        CoinManager::RollCounter(cm->coinsTxt.get(), PlayerPrefs::GetFloat("coins", 0), truncate);
}

void Seller::ShakeWallet(Behaviour& seller) {
    CoinManager* cm = wallet(seller);
    Text* t = cm ? cm->coinsTxt.get() : nullptr;
    if (t) CoinManager::RefuseShake(seller, t->transform()->parent());
}

void Seller::ShakeCitizens(Behaviour& seller) {
    Scene* s = seller.gameObject()->scene();
    MenuManagerUI* menu = s ? s->FindObjectOfType<MenuManagerUI>(true) : nullptr;
    if (GameObject* counter = menu ? menu->citizensUI.get() : nullptr)
        CoinManager::RefuseShake(seller, counter->transform());
}

void Seller::RefreshUpgradeButtons(const Component& seller) {
    Scene* s = seller.gameObject()->scene();
    if (!s) return;
    for (Upgrade* u : s->FindObjectsOfType<Upgrade>()) u->UpdateColor();
}

Text* Seller::ButtonText(const Component* button, int index) {
    if (!button) return nullptr;
    Transform* t = button->transform();
    // An index past the last child gives null, so a button with fewer children costs its caller a
    // null check, not a bad access.
    if (index < 0 || index >= t->childCount()) return nullptr;
    GameObject* child = t->GetChild(index)->gameObject();
    if (Text* own = child->GetComponent<Text>()) return own;
    return child->GetComponentInChildren<Text>(true);
}

CityUI* Seller::Hub(const Component& seller) {
    Scene* s = seller.gameObject()->scene();
    return s ? s->FindObjectOfType<CityUI>(true) : nullptr;
}

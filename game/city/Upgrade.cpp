/*
 * Sells one step of a stat per press. Coins pay when they cover the price and no video is on
 * offer, a video pays when one is, and otherwise the wallet shakes. Both ways of paying collect
 * their writes through addStep into one Sale, commit it and then show the result. A recolouring
 * decides whether adRV is set, and that flag steers the next press.
 */
#include "game/city/Upgrade.h"

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CoinManager.h"
#include "game/city/ConstructionUI.h"
#include "game/city/Sale.h"
#include "game/city/Upgrades.h"
#include "game/services/Brevlo.h"

GF_INSTALL(Upgrade) {
    GF_COMPONENT(Upgrade);
    GF_FIELDS(Upgrade, id, valueTxt, priceText, adImg, adRV, upgrades);
    GF_OPERATION(Upgrade, BuyUpgrade);
    GF_OPERATION(Upgrade, BuyUpgradeComplete);
    GF_OPERATION(Upgrade, UpdateTexts);
    GF_OPERATION(Upgrade, UpdateColor);
    GF_OPERATION(Upgrade, UpdateAd);
}

bool Upgrade::Known(const std::string& id) { return id == "hp" || id == "attack" || id == "offline"; }

void Upgrade::RefreshAll(Scene& scene) {
    for (Upgrade* u : scene.FindObjectsOfType<Upgrade>(true)) u->UpdateColor();
}

void Upgrade::Start() {
    catalogue();
    UpdateTexts();
    UpdateColor();
}

// Looks the catalogue up when the field is empty and keeps it; the result can still be null, so
// callers check it.
Upgrades* Upgrade::catalogue() {
    if (!upgrades) {
        Scene* s = gameObject()->scene();
        if (s) upgrades = s->FindObjectOfType<Upgrades>(true);
    }
    return upgrades.get();
}

int Upgrade::price() const { return PlayerPrefs::GetInt(id + "price", 0); }

// With an unknown id the stat text stays as it was, while the price is still written.
void Upgrade::UpdateTexts() {
    int value = PlayerPrefs::GetInt(id, 0);
    if (Text* v = valueTxt.get()) {
        if (id == "hp")
            v->text = "x " + NumberText(value);
        else if (id == "attack" || id == "offline")
            v->text = NumberText(value);
    }
    if (Text* p = priceText.get()) p->text = NumberText(price());
}

// Withdraws the old video offer before judging the price again. showsOff_ has to be set before
// UpdateAd, which reads it to decide whether to renew the offer.
void Upgrade::UpdateColor() {
    if (GameObject* ad = adImg.get()) ad->SetActive(false);
    adRV = false;
    Upgrades* u = catalogue();
    bool canPay = Prices::Covers(PlayerPrefs::GetFloat("coins", 0), price());
    if (Image* img = GetComponent<Image>(); img && u && u->upgradeOffOn.size() >= 2)
        img->sprite = u->upgradeOffOn[canPay ? 1 : 0];
    showsOff_ = !canPay;
    UpdateAd();
}

// Only raises the offer and never withdraws it; called without UpdateColor, it leaves an earlier
// offer standing.
void Upgrade::UpdateAd() {
    // A button that cannot buy anything never asks for a video.
    if (!showsOff_ || !Known(id) || !Brevlo::IsRewardedVideoAvailable()) return;
    adRV = true;
    if (GameObject* ad = adImg.get()) ad->SetActive(true);
}

// An hp step from 5 at price 100 gives 6 at price 150; an attack step from 20 at price 100 gives
// 30 at price 150. An unknown id returns false before anything is added to the sale.
bool Upgrade::addStep(Sale& sale) const {
    int value = PlayerPrefs::GetInt(id, 0);
    int p = price();
    if (id == "hp") {
        sale.SetInt(id, Prices::AddCapped(value, 1));
        sale.SetInt(id + "price", Prices::CutToWhole(p, 1.5f));
    } else if (id == "attack") {
        sale.SetInt(id, Prices::AddCapped(value, 10));
        sale.SetInt(id + "price", Prices::AddCapped(p, 50));
    } else if (id == "offline") {
        sale.SetInt(id, Prices::CutToWhole(value, 1.3f));
        sale.SetInt(id + "price", Prices::CutToWhole(p, 1.4f));
    } else {
        return false;
    }
    return true;
}

// The offline effect appears at the "Offline_02" object and is skipped when that is missing; the
// other stats copy theirs at its own place and under its own parent. The texts are refreshed
// either way.
void Upgrade::stepShown() {
    Upgrades* u = catalogue();
    if (u && id == "offline") {
        Scene* s = gameObject()->scene();
        GameObject* marker = s ? s->Find("Offline_02") : nullptr;
        if (GameObject* fx = u->upgradeFx1.get(); fx && marker)
            Instantiate(fx, marker->transform()->position(), Quaternion::Euler(-90, 0, 0));
    } else if (u) {
        if (GameObject* fx = u->upgradeFx0.get()) {
            Transform* t = fx->transform();
            Instantiate(fx, t->position(), t->rotation(), t->parent());
        }
    }
    UpdateTexts();
}

// The way paid by video: no coins are written, yet the price rises just as after a purchase with
// coins.
void Upgrade::BuyUpgradeComplete() {
    Sale sale;
    if (!addStep(sale)) return;
    sale.Commit();
    stepShown();
}

void Upgrade::BuyUpgrade() {
    CoinManager::RefuseShake(*this, transform());
    float balance = PlayerPrefs::GetFloat("coins", 0);
    int p = price();
    // An offer on show wins over coins: with price 50 and an offer raised at 40 coins, a balance
    // that has since grown to 60 still leads to the video until the button is recoloured.
    if (Prices::Covers(balance, p) && !adRV) {
        Sale sale;
        if (!addStep(sale)) {
            Log::Warn("upgrade button \"" + gameObject()->name + "\" has the unknown id \"" + id +
                      "\": nothing bought, nothing charged");
        } else {
            // Charges the price read before the step, not the raised one, and joins the same sale,
            // so one Commit carries stat, new price and balance.
            sale.SetFloat("coins", Prices::Charge(balance, p));
            sale.Commit();
            StartCoroutine(Seller::InterstitialCor());
            Haptics::MediumImpact();
            Seller::RollWallet(*this, true);
            stepShown();
        }
    } else if (adRV) {
        Ref<Upgrade> self = this;
        Seller::WatchForReward(*this, [self] { self->BuyUpgradeComplete(); });
    } else {
        Seller::ShakeWallet(*this);
    }
    if (Scene* s = gameObject()->scene()) {
        RefreshAll(*s);
        if (ConstructionUI* cui = s->FindObjectOfType<ConstructionUI>(true)) cui->UpdateColor();
    }
}

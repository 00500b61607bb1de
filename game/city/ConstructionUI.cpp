#include "game/city/ConstructionUI.h"

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/numtext.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CityUI.h"
#include "game/city/CoinManager.h"
#include "game/city/Construction.h"
#include "game/city/Sale.h"
#include "game/city/Upgrade.h"
#include "game/services/Brevlo.h"

GF_INSTALL(ConstructionUI) {
    GF_COMPONENT(ConstructionUI);
    GF_FIELDS(ConstructionUI, Fxbuild, consCur, canbuyOffOn, buttonBuild, adImg, adRV);
    GF_OPERATION(ConstructionUI, BuyUpgrade);
    GF_OPERATION(ConstructionUI, BuyUpgradeComplete);
    GF_OPERATION(ConstructionUI, UpdateColor);
    GF_OPERATION(ConstructionUI, UpdateAd);
}

void ConstructionUI::UpdateColor() {
    Construction* c = consCur.get();
    if (!c) return;
    if (GameObject* ad = adImg.get()) ad->SetActive(false);
    adRV = false;
    showsOff_ = !Prices::Covers(PlayerPrefs::GetFloat("coins", 0), c->price);
    if (Image* b = buttonBuild.get()) {
        if (canbuyOffOn.size() >= 2) b->sprite = canbuyOffOn[showsOff_ ? 0 : 1];
        if (Text* t = Seller::ButtonText(b, 1)) t->text = NumberText(c->price);
    }
    UpdateAd();
}

void ConstructionUI::UpdateAd() {
    if (!showsOff_ || !Brevlo::IsRewardedVideoAvailable()) return;
    adRV = true;
    if (GameObject* ad = adImg.get()) ad->SetActive(true);
}

void ConstructionUI::BuyUpgrade() {
    Construction* c = consCur.get();
    if (!c) return;
    float balance = PlayerPrefs::GetFloat("coins", 0);
    if (Prices::Covers(balance, c->price) && !adRV) {
        complete(c, Prices::Charge(balance, c->price), true);
    } else if (adRV) {
        // The reward builds the construction the video was watched for.
        Ref<ConstructionUI> self = this;
        Ref<Construction> forSale = c;
        Seller::WatchForReward(*this, [self, forSale] {
            if (forSale) self->complete(forSale.get(), 0, false);
        });
    } else {
        Seller::ShakeWallet(*this);
    }
    if (Scene* s = gameObject()->scene()) Upgrade::RefreshAll(*s);
}

void ConstructionUI::BuyUpgradeComplete() {
    if (Construction* c = consCur.get()) complete(c, 0, false);
}

void ConstructionUI::complete(Construction* c, float newBalance, bool paid) {
    Sale sale;
    if (paid) sale.SetFloat("coins", newBalance);
    sale.SetInt(c->key(), 1);
    sale.Commit();
    if (paid) {
        StartCoroutine(Seller::InterstitialCor());
        Haptics::MediumImpact();
        CoinManager::RefuseShake(*this, transform());  // the panel's punch has the shake's shape
        Seller::RollWallet(*this);
    }
    if (CityUI* hub = Seller::Hub(*this)) hub->construction = false;
    c->ShowLook();
    if (GameObject* fx = Fxbuild.get()) Instantiate(fx, c->transform()->position(), Quaternion::identity());
}

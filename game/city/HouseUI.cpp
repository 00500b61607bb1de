#include "game/city/HouseUI.h"

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/numtext.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CityUI.h"
#include "game/city/House.h"
#include "game/city/Sale.h"
#include "game/city/Upgrade.h"
#include "game/services/Brevlo.h"

GF_INSTALL(HouseUI) {
    GF_COMPONENT(HouseUI);
    GF_FIELDS(HouseUI, Fxbuild, houseCur, canbuyOffOn, buttonBuild, saveTxt, buttonUpgrade, offlineValues, adImgs,
              adRV);
    GF_OPERATION(HouseUI, BuildHouse);
    GF_OPERATION(HouseUI, UpgradeHouse);
    GF_OPERATION(HouseUI, BuildHouseComplete);
    GF_OPERATION(HouseUI, UpgradeHouseComplete);
    GF_OPERATION(HouseUI, UpdateColor);
    GF_OPERATION(HouseUI, UpdateAd);
}

// A build (plot level 0 -> 1) or an upgrade (1 -> 2), with the keys of its prices.
struct HouseUI::Step {
    int fromLevel;
    const char* priceKey;
    const char* citizensKey;
    const char* countKey;
};
const HouseUI::Step HouseUI::kBuild{0, "housePrice", "housePriceC", "houses"};
const HouseUI::Step HouseUI::kUpgrade{1, "housePrice2", "housePriceC2", "houses2"};

namespace {
float balance() { return PlayerPrefs::GetFloat("coins", 0); }
int citizens() { return PlayerPrefs::GetInt("citizens", 0); }
int stored(const char* key) { return PlayerPrefs::GetInt(key, 0); }

void setText(Text* t, const std::string& s) {
    if (t) t->text = s;
}
}  // namespace

// The two buttons sit on two panels made apart from the seller, so it binds them itself.
void HouseUI::Start() {
    Ref<HouseUI> self = this;
    if (Image* b = buttonBuild.get())
        if (Button* button = b->GetComponent<Button>())
            button->AddListener([self] {
                if (self) self->BuildHouse();
            });
    if (Image* b = buttonUpgrade.get())
        if (Button* button = b->GetComponent<Button>())
            button->AddListener([self] {
                if (self) self->UpgradeHouse();
            });
}

int HouseUI::NextBuildCitizens(int now) {
    if (now == 1) return 5;
    return Prices::AddCapped(now, now < 50 ? 5 : 10);
}

void HouseUI::showBadges(bool on) {
    for (auto& b : adImgs)
        if (GameObject* go = b.get()) go->SetActive(on);
    adRV = on;
}

void HouseUI::setButton(Image* button, bool canPay, const char* priceKey, const char* citizensKey) {
    if (!button) return;
    if (canbuyOffOn.size() >= 2) button->sprite = canbuyOffOn[canPay ? 1 : 0];
    setText(Seller::ButtonText(button, 1), NumberText(stored(priceKey)));
    setText(Seller::ButtonText(button, 2), NumberText(stored(citizensKey)));
}

void HouseUI::UpdateColor() {
    showBadges(false);
    House* h = houseCur.get();
    if (!h) return;
    if (Image* up = buttonUpgrade.get()) up->gameObject()->SetActive(false);
    int L = h->level();
    auto canPay = [](const Step& s) {
        return Prices::Covers(balance(), stored(s.priceKey)) && citizens() >= stored(s.citizensKey);
    };
    auto perDay = [this](const char* coins, const char* people) {
        if (offlineValues.size() > 0) setText(offlineValues[0].get(), coins);
        if (offlineValues.size() > 1) setText(offlineValues[1].get(), people);
    };
    if (L == 0) {
        setButton(buttonBuild.get(), canPay(kBuild), kBuild.priceKey, kBuild.citizensKey);
    } else if (L == 1) {
        perDay("+100", "+1");
        if (Image* up = buttonUpgrade.get()) {
            up->gameObject()->SetActive(true);
            setButton(up, canPay(kUpgrade), kUpgrade.priceKey, kUpgrade.citizensKey);
        }
    } else if (L == 2) {
        perDay("+200", "+2");
    }
    UpdateAd();
}

void HouseUI::UpdateAd() {
    House* h = houseCur.get();
    bool on = false;
    if (h) {
        int L = h->level();
        const Step* s = L == 0 ? &kBuild : L == 1 ? &kUpgrade : nullptr;
        // A video stands in for coins, never for citizens.
        on = s && !Prices::Covers(balance(), stored(s->priceKey)) && citizens() >= stored(s->citizensKey) &&
             Brevlo::IsRewardedVideoAvailable();
    }
    showBadges(on);
}

void HouseUI::BuildHouse() { press(kBuild); }
void HouseUI::UpgradeHouse() { press(kUpgrade); }

void HouseUI::press(const Step& step) {
    House* h = houseCur.get();
    if (!h) return;
    // Only a plot at the step's starting level is sold (a stored level other than 0, 1 or 2
    // would otherwise be charged for and overwritten).
    if (h->level() != step.fromLevel) {
        UpdateColor();
        return;
    }
    float b = balance();
    int price = stored(step.priceKey);
    bool enoughCitizens = citizens() >= stored(step.citizensKey);
    bool accepted = (Prices::Covers(b, price) || adRV) && enoughCitizens;
    if (accepted && adRV) {
        // The reward goes to the plot the video was watched for.
        Ref<HouseUI> self = this;
        Ref<House> plot = h;
        const Step* s = &step;
        Seller::WatchForReward(*this, [self, plot, s] {
            if (plot) self->complete(*s, plot.get(), false, 0);
        });
    } else if (accepted) {
        complete(step, h, true, Prices::Charge(b, price));
    } else if (!enoughCitizens) {
        Seller::ShakeCitizens(*this);
    } else {
        Seller::ShakeWallet(*this);
    }
    if (Scene* s = gameObject()->scene()) Upgrade::RefreshAll(*s);
    if (Scene* s = gameObject()->scene())
        for (House* each : s->FindObjectsOfType<House>(true)) each->ShowLook();
    UpdateColor();
}

void HouseUI::BuildHouseComplete() {
    if (House* h = houseCur.get()) complete(kBuild, h, false, 0);
}

void HouseUI::UpgradeHouseComplete() {
    if (House* h = houseCur.get()) complete(kUpgrade, h, false, 0);
}

void HouseUI::complete(const Step& step, House* plot, bool paid, float newBalance) {
    if (plot->level() != step.fromLevel) return;
    bool build = &step == &kBuild;
    Sale sale;
    if (paid) sale.SetFloat("coins", newBalance);
    int need = stored(step.citizensKey);
    sale.SetInt(step.citizensKey, build ? NextBuildCitizens(need) : Prices::AddCapped(need, 10));
    sale.SetInt(step.priceKey, Prices::AddCapped(stored(step.priceKey), 50));
    sale.SetInt(step.countKey, Prices::AddCapped(stored(step.countKey), 1));
    sale.SetInt(plot->key(), step.fromLevel + 1);
    sale.Commit();
    if (paid) {
        if (build) StartCoroutine(Seller::InterstitialCor());
        Haptics::MediumImpact();
        Seller::RollWallet(*this);
    }
    if (CityUI* hub = Seller::Hub(*this); hub && build) hub->house = false;
    plot->ShowLook();
    if (GameObject* fx = Fxbuild.get()) Instantiate(fx, plot->transform()->position(), Quaternion::identity());
}

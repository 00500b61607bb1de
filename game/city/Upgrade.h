#pragma once
// One upgrade button: shows its stat and price, looks affordable or not, and buys one step
// of the stat when pressed, with coins or, lacking them, by a fully watched rewarded video.
// The stat lives under `id`, its price under id + "price".
#include <string>

#include "engine/core/behaviour.h"

class Text;
class Upgrades;
class Sale;

class Upgrade : public Behaviour {
public:
    std::string id;
    Ref<Text> valueTxt;
    Ref<Text> priceText;
    Ref<GameObject> adImg;
    bool adRV = false;
    Ref<Upgrades> upgrades;

    void BuyUpgrade();
    void BuyUpgradeComplete();
    void UpdateTexts();
    void UpdateColor();
    void UpdateAd();

    // "hp", "attack" and "offline" are the stats the game reads.
    static bool Known(const std::string& id);

protected:
    void Start() override;

private:
    Upgrades* catalogue();
    // Adds the step's stat and price writes to `sale`; false for an id the game does not know.
    bool addStep(Sale& sale) const;
    // What follows a saved step: the effect and the texts.
    void stepShown();
    int price() const;
    bool showsOff_ = false;  // the last refresh gave the cannot-pay look
};

#pragma once
// The construction panel: the price of the current construction on its buy button, the
// video offer when the player lacks the coins, and the purchase that turns the site into
// the working building.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/image.h"

class Construction;
class Image;

class ConstructionUI : public Behaviour {
public:
    Ref<GameObject> Fxbuild;
    Ref<Construction> consCur;  // set by the hub on entering an unbuilt construction
    // Buy button looks: [0] the player cannot pay, [1] the player can.
    std::vector<std::shared_ptr<Sprite>> canbuyOffOn;
    Ref<Image> buttonBuild;  // its child text 1 shows the price
    Ref<GameObject> adImg;
    bool adRV = false;

    void BuyUpgrade();
    void BuyUpgradeComplete();
    void UpdateColor();
    void UpdateAd();

private:
    // Saves the purchase (with the payment when `paid`) and shows it.
    void complete(Construction* c, float newBalance, bool paid);
    bool showsOff_ = false;
};

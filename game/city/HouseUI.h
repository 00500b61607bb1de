#pragma once
// The house build and upgrade panels of the current plot: prices and citizens needed on
// the buttons, what the plot earns a day, the video offer when the player has the citizens
// but not the coins, and the build and upgrade purchases with their growing prices.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/image.h"

class House;
class Image;
class Text;

class HouseUI : public Behaviour {
public:
    Ref<GameObject> Fxbuild;
    Ref<House> houseCur;  // set by the hub on entering a plot
    // Button looks: [0] a purchase the player cannot make, [1] one the player can.
    std::vector<std::shared_ptr<Sprite>> canbuyOffOn;
    Ref<Image> buttonBuild;  // child texts: 1 the coin price, 2 the citizens needed
    Ref<Text> saveTxt;
    Ref<Image> buttonUpgrade;              // the same child-text layout
    std::vector<Ref<Text>> offlineValues;  // [0] coins a day, [1] citizens a day
    std::vector<Ref<GameObject>> adImgs;
    bool adRV = false;

    void BuildHouse();
    void UpgradeHouse();
    void BuildHouseComplete();
    void UpgradeHouseComplete();
    void UpdateColor();
    void UpdateAd();

    // The citizens a build needs after one more build: 1 -> 5, then +5 below 50, +10 from 50.
    static int NextBuildCitizens(int now);

protected:
    void Start() override;

private:
    struct Step;
    static const Step kBuild, kUpgrade;
    void press(const Step& step);
    // Saves the step for `plot` (with the payment when `paid`) and shows it.
    void complete(const Step& step, House* plot, bool paid, float newBalance);
    void setButton(Image* button, bool canPay, const char* priceKey, const char* citizensKey);
    void showBadges(bool on);
};

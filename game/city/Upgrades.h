#pragma once
// The city's upgrade catalogue: each stat's first value and first price. Creating it
// (once per visit of the city) runs the store's first-launch set-up.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/image.h"
#include "game/city/UpgradeVar.h"

class Upgrades : public Behaviour {
public:
    bool reset = false;
    bool dev = false;
    int coins = 0;
    int level = 1;
    int citizens = 0;
    bool titans = false;
    std::vector<UpgradeVar> upgrades;
    // Button looks: [0] the player cannot pay, [1] the player can.
    std::vector<std::shared_ptr<Sprite>> upgradeOffOn;
    // Effects created when a stat is bought ("hp"/"attack", then "offline").
    Ref<GameObject> upgradeFx0;
    Ref<GameObject> upgradeFx1;

protected:
    void Awake() override;
};

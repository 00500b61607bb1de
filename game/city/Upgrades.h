#pragma once
// The city's upgrade catalogue: each stat's first value and first price. Creating it
// (once per visit of the city) runs the store's first-launch set-up.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

struct UpgradeVar {
    std::string id;  // the stat's store key; its price lives under id + "price"
    int value = 0;   // value on the first launch
    int price = 0;   // price of the first purchase
};

class Upgrades : public Behaviour {
public:
    bool reset = false;
    bool dev = false;
    int coins = 0;
    int level = 1;
    int citizens = 0;
    bool titans = false;
    std::vector<UpgradeVar> upgrades;
    // Effects created when a stat is bought ("hp"/"attack", then "offline").
    Ref<GameObject> upgradeFx0;
    Ref<GameObject> upgradeFx1;

protected:
    void Awake() override;
};

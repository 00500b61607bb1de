#pragma once
// One entry of the upgrade catalogue: a stat's store key with its first value and price.
#include <string>

struct UpgradeVar {
    std::string id;  // the stat's store key; its price lives under id + "price"
    int value = 0;   // value on the first launch
    int price = 0;   // price of the first purchase
};

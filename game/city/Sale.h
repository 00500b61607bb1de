#pragma once
// What the city's sellers (houses, constructions, upgrades) share: the store writes of one
// purchase made together, the price arithmetic, and the steps around a purchase (the
// interstitial after a paid one, the rewarded video that stands in for coins, the wallet's
// roll and refusal shake).
//
// One purchase is one transaction: every key it changes (the balance, the next price, the
// level or state key, the counters) goes into one Sale and is committed at once, so a
// process killed at any moment leaves the store as it was before the press or as it is
// after the whole purchase, never coins spent with nothing built.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

class Text;
class CityUI;

class Sale {
public:
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    // Writes everything in one store transaction; true when all of it is durable. On false
    // (a full disk, a read-only save) the game plays on with the new values, and the whole
    // group waits to land together when saving works again.
    bool Commit();
    bool empty() const { return writes_.empty(); }

private:
    struct Write {
        std::string key;
        bool isFloat;
        int i;
        float f;
    };
    std::vector<Write> writes_;
};

namespace Prices {
// The coins a price takes from the wallet: a negative stored price takes nothing (it never
// pays the player).
float Charge(float balance, int price);
// The balance covers the price (a NaN balance covers nothing).
bool Covers(float balance, int price);
// a + b, held at the ends of the int range (a price never wraps round to a negative one).
int AddCapped(int a, int b);
// The integer multiplied as a single-precision float by the single-precision factor and
// cut towards zero: 337 x 1.5 gives 505, 10 x 1.3 gives 13. Held at the int range's ends.
int CutToWhole(int value, float factor);
}  // namespace Prices

namespace Seller {
// Saved "level" (default 1).
int SavedLevel();
// 0.5 s after a paid purchase, an interstitial from saved level 3 on. Start it on the seller.
Routine InterstitialCor();
// Shows a rewarded video; `onWatched` runs only when the callback reports the video
// watched to its end and `owner` still exists. Nothing waits on the answer: a provider
// that never calls back leaves the seller as usable as before.
void WatchForReward(Behaviour& owner, std::function<void()> onWatched);
// The seller's roll of the scene's coin counter to the stored balance (the upgrades
// panel cuts the shown value towards zero).
void RollWallet(const Component& seller, bool truncate = false);
// The refusal shake of the coin counter's container, or of the main menu's citizens counter.
void ShakeWallet(Behaviour& seller);
void ShakeCitizens(Behaviour& seller);
// The text on the child `index` of a panel button (1: the coin price, 2: the citizens).
Text* ButtonText(const Component* button, int index);
// The scene's panel switchboard (the purchases close their panel through its flags).
CityUI* Hub(const Component& seller);
// Refresh of every upgrade button in the scene (after every press of any seller).
void RefreshUpgradeButtons(const Component& seller);
}  // namespace Seller

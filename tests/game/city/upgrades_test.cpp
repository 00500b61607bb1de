// Upgrade buttons: the stats' steps and price rules, the paid and the video purchase, the
// button's looks, its punch and effects, and a button whose id the game does not know.
#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "game/city/Sale.h"
#include "tests/game/city/sellers_rig.h"

using namespace sellerrig;

namespace {
// Counts by the start of the name, so an effect's original in the scene is counted together with
// its copies, whatever is added to their names.
int countNamed(const std::string& prefix) {
    int n = 0;
    for (GameObject* go : SceneManager::GetActiveScene().objects())
        if (go->name.rfind(prefix, 0) == 0) ++n;
    return n;
}
}  // namespace

TEST(Prices, CutToWholeMultipliesInSinglePrecisionAndCutsTowardsZero) {
    struct Case {
        int value;
        float factor;
        int want;
    };
    // 337 x 1.5 is 505.5 and gives 505; -4.5 gives -4, towards zero and not down to -5. Single
    // precision matters at 10 x 1.3: the float nearest 1.3 lies slightly below it, so a double
    // product of 12.9999995 would be cut to 12, while the float product rounds to 13 first.
    // Results beyond the int range stop at its ends.
    const Case cases[] = {
        {337, 1.5f, 505},         {100, 1.5f, 150}, {3, 1.3f, 3},     {10, 1.3f, 13},
        {13, 1.3f, 16},           {16, 1.3f, 20},   {100, 1.4f, 140}, {140, 1.4f, 196},
        {196, 1.4f, 274},         {-3, 1.5f, -4},   {0, 1.4f, 0},     {INT_MAX, 1.5f, INT_MAX},
        {INT_MIN, 1.5f, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Prices::CutToWhole(c.value, c.factor), c.want) << c.value << " x " << c.factor;
    // Both sums would overflow an int; they stop at the limit instead.
    EXPECT_EQ(Prices::AddCapped(INT_MAX - 10, 50), INT_MAX);
    EXPECT_EQ(Prices::AddCapped(INT_MIN + 5, -50), INT_MIN);
}

TEST_F(SellerTest, EachStatStepsByItsRule) {
    struct Case {
        const char* id;
        int value, price;
        std::vector<std::pair<int, int>> after;  // value and price after each purchase
        std::vector<std::string> shown;          // the value text after each purchase
    };
    // Attack gains 10 and its price 50. Offline grows by 1.3 and its price by 1.4, both cut to
    // whole numbers, so from 3 it stays at 3 (3.9 cut) while the price still rises. Hp gains 1 and
    // its price grows by 1.5: 337, 505, 757, 1135, each step starting from the price already cut.
    const Case cases[] = {
        {"attack", 10, 100, {{20, 150}, {30, 200}}, {"20", "30"}},
        {"offline", 10, 100, {{13, 140}, {16, 196}, {20, 274}}, {"13", "16", "20"}},
        {"offline", 3, 100, {{3, 140}}, {"3"}},
        {"hp", 3, 337, {{4, 505}, {5, 757}, {6, 1135}}, {"x 4", "x 5", "x 6"}},
        {"hp", 3, 100, {{4, 150}, {5, 225}, {6, 337}}, {"x 4", "x 5", "x 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " from " + std::to_string(c.value) + "/" + std::to_string(c.price));
        // No video is on offer, so every purchase below has to be paid in coins.
        City C = Fresh(false, 1);
        PlayerPrefs::SetInt(c.id, c.value);
        PlayerPrefs::SetInt(std::string(c.id) + "price", c.price);
        // Enough for all steps of a case. Whole numbers of this size are exact in a float, which
        // is why the balance can be compared with plain equality.
        float balance = 100000;
        PlayerPrefs::SetFloat("coins", balance);
        Upgrade* u = C.upgrade(c.id);
        // The stored values were changed behind the button's back, so its texts and look are
        // refreshed by hand before the first press.
        u->UpdateTexts();
        u->UpdateColor();
        int price = c.price;
        for (size_t i = 0; i < c.after.size(); ++i) {
            u->BuyUpgrade();
            // The charge is the price before the purchase raised it; the new price is carried to
            // the next round only after the checks.
            balance -= (float)price;
            EXPECT_EQ(PlayerPrefs::GetFloat("coins"), balance);
            EXPECT_EQ(PlayerPrefs::GetInt(c.id), c.after[i].first);
            EXPECT_EQ(PlayerPrefs::GetInt(std::string(c.id) + "price"), c.after[i].second);
            EXPECT_EQ(u->valueTxt->text, c.shown[i]);
            EXPECT_EQ(u->priceText->text, std::to_string(c.after[i].second));
            price = c.after[i].second;
        }
    }
}

TEST_F(SellerTest, UpgradeWithExactlyThePricePaysAndThenLooksOutOfReach) {
    City C = Build(1);
    frames(1);
    Upgrade* attack = C.upgrade("attack");
    // Exactly the price of 100: a balance equal to the price is enough, both for the look and for
    // the purchase.
    PlayerPrefs::SetFloat("coins", 100);
    for (Upgrade* u : C.upgrades) u->UpdateColor();
    EXPECT_EQ(attack->GetComponent<Image>()->sprite, C.on);
    // A station has to be selected for the construction panel to have a price to compare with the
    // new balance.
    C.constructions->consCur = C.stations[1];  // the missions board, 300 coins
    attack->BuyUpgrade();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0);
    for (Upgrade* u : C.upgrades)
        EXPECT_EQ(u->GetComponent<Image>()->sprite, C.off) << u->id << ": every button is refreshed";
    EXPECT_EQ(C.buyButton->sprite, C.off) << "and the construction panel too";
    // The balance is stored at once, but the coin text is read only after a short while, when it
    // has reached its final value.
    seconds(0.4f);
    EXPECT_EQ(C.coins->coinsTxt->text, "0");
}

TEST_F(SellerTest, UpgradeByVideoRaisesTheStatAndPriceWithoutCharging) {
    struct Case {
        const char* name;
        bool available, closeEarly;
        bool badge, bought;
    };
    const Case cases[] = {
        {"watched", true, false, true, true},
        {"closed early", true, true, true, false},
        {"no video available", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City C = Fresh(c.available, 1);
        // Below the price of 100, so the video is the only way to buy.
        PlayerPrefs::SetFloat("coins", 60);
        Upgrade* hp = C.upgrade("hp");
        hp->UpdateColor();
        // The badge follows whether a video is available, not how it ends: the run closed early
        // shows it too and still buys nothing.
        EXPECT_EQ(hp->adRV, c.badge);
        EXPECT_EQ(hp->adImg->activeSelf(), c.badge);
        EXPECT_EQ(hp->GetComponent<Image>()->sprite, C.off);
        hp->BuyUpgrade();
        if (c.closeEarly) {
            // Closes the video while it is still running, before it has earned the purchase.
            seconds(0.3f);
            Brevlo::CloseAd();
        }
        seconds(1.5f);
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 60);
        EXPECT_EQ(PlayerPrefs::GetInt("hp"), c.bought ? 4 : 3);
        EXPECT_EQ(PlayerPrefs::GetInt("hpprice"), c.bought ? 150 : 100);
        EXPECT_EQ(hp->valueTxt->text, c.bought ? "x 4" : "x 3");
        // A purchase by video, finished or not, is not followed by a second ad.
        EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0);
    }
}

TEST_F(SellerTest, EveryUpgradePressPunchesTheButton) {
    City C = Build(1);
    frames(1);
    // The second round has no coins, so it checks that a press which cannot be paid still answers
    // with a punch.
    for (float coins : {1000.0f, 0.0f}) {
        PlayerPrefs::SetFloat("coins", coins);
        Upgrade* u = C.upgrade("attack");
        u->BuyUpgrade();
        // The largest departure from scale 1 over 15 frames, since the peak may fall on any of
        // them. Afterwards the scale must be back at 1, or repeated presses would slowly change
        // the button's size.
        float most = 0;
        for (int i = 0; i < 15; ++i) {
            frames(1);
            most = std::max(most, std::fabs(u->transform()->localScale().x - 1));
        }
        EXPECT_GT(most, 0.02f) << coins;
        EXPECT_FLOAT_EQ(u->transform()->localScale().x, 1.0f);
    }
}

TEST_F(SellerTest, UpgradeEffectsAppearWhereTheyBelong) {
    City C = Build(1);
    frames(1);
    PlayerPrefs::SetFloat("coins", 10000);
    C.upgrade("hp")->BuyUpgrade();
    C.upgrade("attack")->BuyUpgrade();
    // Three are the original in the scene and one copy for each of the two purchases. The single
    // UpgradeFx1 is its original alone, as offline has not been bought yet.
    EXPECT_EQ(countNamed("UpgradeFx0"), 3);
    EXPECT_EQ(countNamed("UpgradeFx1"), 1);
    C.upgrade("offline")->BuyUpgrade();
    GameObject* copy = nullptr;
    // The original carries the same prefix, so it is ruled out by its address.
    for (GameObject* go : SceneManager::GetActiveScene().objects())
        if (go->name.rfind("UpgradeFx1", 0) == 0 && go != C.fxOffline) copy = go;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->position(), (Vector3{-12, 3, 8})) << "at the offline building's marker";
    // Compared by angle because a quaternion and its negative are the same rotation, which a
    // comparison of components would miss.
    EXPECT_NEAR(Quaternion::Angle(copy->transform()->rotation(), Quaternion::Euler(-90, 0, 0)), 0, 1e-3);
    for (GameObject* go : SceneManager::GetActiveScene().objects())
        if (go->name.rfind("UpgradeFx0", 0) == 0) {
            EXPECT_EQ(go->transform()->position(), (Vector3{0, 2, 0}));
        }
}

TEST_F(SellerTest, PaidUpgradeShowsAnInterstitialOnlyFromLevelThree) {
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        City C = Fresh(false, 1);
        PlayerPrefs::SetInt("level", level);
        PlayerPrefs::SetFloat("coins", 1000);
        // Forgets the calls made while the city was built, so that only those after the purchase
        // are counted.
        Brevlo::ClearLog();
        C.upgrade("offline")->BuyUpgrade();
        // The ad comes with a delay: not yet at 0.45 s, but by 0.65 s, and at level 2 not at all.
        seconds(0.45f);
        EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0);
        seconds(0.2f);
        EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), level >= 3 ? 1 : 0);
    }
}

TEST_F(SellerTest, ButtonWithAnUnknownIdChargesNothingAndSaysSo) {
    Videos(true);
    City C = Build(1, {}, {"speed"});
    frames(1);
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    PlayerPrefs::SetInt("speedprice", 40);
    // More than the price of 40, so nothing but the unknown id can stop this purchase.
    PlayerPrefs::SetFloat("coins", 100);
    Upgrade* u = C.upgrade("speed");
    u->UpdateTexts();
    u->BuyUpgrade();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 100);
    EXPECT_FALSE(PlayerPrefs::HasInt("speed"));
    EXPECT_EQ(PlayerPrefs::GetInt("speedprice"), 40);
    // Refreshing the texts and pressing the button together give one line, and it quotes the id so
    // that the faulty button can be found.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"speed\""), std::string::npos) << lines[0];

    PlayerPrefs::SetFloat("coins", 10);  // short of the price, a video at hand
    u->UpdateColor();
    EXPECT_FALSE(u->adRV) << "no video for a button that buys nothing";
    u->BuyUpgrade();
    // As long as the video purchase test waits for its result, so a video started by mistake would
    // have been counted.
    seconds(1.5f);
    EXPECT_EQ(Brevlo::CallCount("ShowRewardedVideo"), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 10);
    // The sink refers to the local `lines` and must not outlive this test.
    Log::SetSink(nullptr);
}

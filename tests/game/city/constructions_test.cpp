// Construction stations: their looks, the panel, the paid and the video purchase.
#include <cmath>

#include "game/city/Sale.h"
#include "tests/game/city/sellers_rig.h"

using namespace sellerrig;

namespace {
// Sets the current station directly instead of walking a character to it. UpdateColor then works
// out the button, price and badge from the store as it is now, so coins must be stored before this
// call.
void enter(City& C, int station) {
    C.constructions->consCur = C.stations[(size_t)station];
    C.constructions->UpdateColor();
}
}  // namespace

TEST_F(SellerTest, ConstructionShowsItsSiteWithThePriceUntilBuilt) {
    City C = Build(0, {500, 300});
    frames(1);
    for (Construction* c : C.stations) {
        EXPECT_TRUE(c->construction->activeSelf());
        EXPECT_FALSE(c->build->activeSelf());
    }
    EXPECT_EQ(C.stations[0]->priceText->text, "500");
    EXPECT_EQ(C.stations[1]->priceText->text, "300");
    // This key belongs to the second station and "offlinecons" to the first. The store is written
    // behind the station's back, so ShowLook has to be called by hand.
    PlayerPrefs::SetInt("missionscons", 1);
    C.stations[1]->ShowLook();
    EXPECT_FALSE(C.stations[1]->construction->activeSelf());
    EXPECT_TRUE(C.stations[1]->build->activeSelf());
}

TEST_F(SellerTest, PaidConstructionBuildsAtOnceAndPunchesThePanel) {
    Videos(false);
    City C = Build(0, {500, 300});
    frames(1);
    PlayerPrefs::SetInt("level", 3);
    PlayerPrefs::SetFloat("coins", 520);
    enter(C, 0);
    EXPECT_EQ(C.buyButton->sprite, C.on);
    EXPECT_EQ(Seller::ButtonText(C.buyButton, 1)->text, "500");
    EXPECT_FALSE(C.constructions->adImg->activeSelf());
    // Cleared here so that the interstitial count at the end covers just what follows the press.
    Brevlo::ClearLog();
    C.buyButton->GetComponent<Button>()->Click();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 20);
    EXPECT_EQ(PlayerPrefs::GetInt("offlinecons"), 1);
    EXPECT_TRUE(C.stations[0]->build->activeSelf());
    EXPECT_FALSE(C.stations[0]->construction->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("missionscons"), 0) << "only the current construction";
    int effects = 0;
    // Searching from position 0 makes this a prefix test, so renamed copies of the effect count
    // while the template fxBuild itself is left out.
    for (GameObject* go : SceneManager::GetActiveScene().objects())
        if (go->name.rfind("FxBuild", 0) == 0 && go != C.fxBuild) {
            ++effects;
            EXPECT_EQ(go->transform()->position(), C.stations[0]->transform()->position());
        }
    EXPECT_EQ(effects, 1);
    // The scale comes back to 1 within these 15 frames, so the peak is gathered frame by frame; a
    // look at the end alone would miss the punch.
    float most = 0;
    for (int i = 0; i < 15; ++i) {
        frames(1);
        most = std::max(most, std::fabs(C.constructions->transform()->localScale().x - 1));
    }
    EXPECT_GT(most, 0.02f) << "the panel is punched";
    EXPECT_FLOAT_EQ(C.constructions->transform()->localScale().x, 1.0f);
    seconds(0.5f);
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 1);
    EXPECT_EQ(C.coins->coinsTxt->text, "20");
}

TEST_F(SellerTest, ConstructionPressOutcomes) {
    struct Case {
        const char* name;
        float coins;
        bool available, closeEarly;
        bool badge, built;
        float coinsAfter;
    };
    // The price is 200 in each row. Coins equal to the price pay and leave 0, while a watched
    // video replaces the payment and leaves the 150 untouched.
    const Case cases[] = {
        {"exactly the price", 200, true, false, false, true, 0},
        {"short, video watched", 150, true, false, true, true, 150},
        {"short, video closed early", 150, true, true, true, false, 150},
        {"short, no video", 150, false, false, false, false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City C = Fresh(c.available, 0, {200});
        PlayerPrefs::SetFloat("coins", c.coins);
        enter(C, 0);
        EXPECT_EQ(C.constructions->adRV, c.badge);
        EXPECT_EQ(C.constructions->adImg->activeSelf(), c.badge);
        C.constructions->BuyUpgrade();
        if (c.closeEarly) {
            // The video has to be running before it can be closed early.
            seconds(0.3f);
            Brevlo::CloseAd();
        }
        seconds(1.5f);
        EXPECT_EQ(PlayerPrefs::GetInt("offlinecons"), c.built ? 1 : 0);
        EXPECT_EQ(C.stations[0]->build->activeSelf(), c.built);
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), c.coinsAfter);
    }
}

// Plain subtraction would turn 30 coins into 30 + 100 = 130. The station is built, but the balance
// must stay at 30.
TEST_F(SellerTest, ConstructionWithANegativePriceNeverPaysThePlayer) {
    City C = Build(0, {-100});
    frames(1);
    PlayerPrefs::SetFloat("coins", 30);
    enter(C, 0);
    C.constructions->BuyUpgrade();
    EXPECT_EQ(PlayerPrefs::GetInt("offlinecons"), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 30);
}

// No station is entered, so consCur is unset. The 500 coins would cover the price of 200, which
// leaves the missing station as the reason for the refusal.
TEST_F(SellerTest, ConstructionPressWithoutACurrentOneDoesNothing) {
    City C = Build(0, {200});
    frames(1);
    PlayerPrefs::SetFloat("coins", 500);
    C.constructions->BuyUpgrade();
    C.constructions->BuyUpgradeComplete();
    C.constructions->UpdateColor();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 500);
    EXPECT_EQ(PlayerPrefs::GetInt("offlinecons"), 0);
}

// House plots: their looks, the build and upgrade panels, the growing prices, the video
// offer and the refusals.
#include <climits>
#include <cmath>

#include "engine/core/numtext.h"
#include "game/city/HouseTools.h"
#include "game/city/Sale.h"
#include "tests/game/city/sellers_rig.h"

using namespace sellerrig;

namespace {

// A service that offers videos and never answers.
class SilentProvider : public BrevloProvider {
public:
    std::string GetPlayerCohort() override { return ""; }
    void SetInterstitialAdsDisplayConditions(int, int, int, int) override {}
    void ShowBanner(std::function<void()>) override {}
    void ShowInterstitial(std::function<void()>, bool, const std::string&) override {}
    bool IsRewardedVideoAvailable() override { return true; }
    // The callback is stored and not called, so the request stays open for good and the size of
    // the list tells how many videos were asked for.
    void ShowRewardedVideo(std::function<void(bool)> cb, const std::string&) override { kept.push_back(cb); }
    void OnGameStarted(const std::string&, const EventProperties&) override {}
    void OnGameFinished(bool, float, const std::string&, const EventProperties&) override {}
    void RequestGdprApplicability(std::function<void(bool)>) override {}
    void ShowGDPRBanner() override {}
    void ShowGDPRSettings(std::function<void()>) override {}
    void ShowCohortDebugMenu() override {}
    std::vector<std::function<void(bool)>> kept;
};

// How far an object's scale strays from 1 over the next quarter second; it must end at 1.
float shakeOf(Transform* t) {
    // This runs 15 frames itself, so a caller's later wait starts a quarter second after the
    // press. The peak is kept because the scale is back at 1 by the end.
    float most = 0;
    for (int i = 0; i < 15; ++i) {
        frames(1);
        most = std::max(most, std::fabs(t->localScale().x - 1));
    }
    EXPECT_FLOAT_EQ(t->localScale().x, 1.0f) << t->gameObject()->name << " settles back";
    return most;
}

bool badgesShown(const City& C) {
    // The two results agree when the badges are all on or all off. An empty list would leave any
    // false and all true, and so fail the check as well.
    bool any = false, all = true;
    for (auto& b : C.houses->adImgs) {
        any |= b->activeSelf();
        all &= b->activeSelf();
    }
    EXPECT_EQ(any, all) << "the badges show and hide together";
    return all;
}

int prefInt(const char* key) { return PlayerPrefs::GetInt(key, 0); }

// Makes the plot current without a walking character. UpdateColor reads the wallet, level and
// prices at this moment, so a test stores them first and calls this again after changing them.
void enter(City& C, int plot) {
    C.houses->houseCur = C.plots[(size_t)plot].house;
    C.houses->UpdateColor();
}

}  // namespace

TEST_F(SellerTest, PlotShowsTheLookOfItsLevelAndThePanelItsPrices) {
    City C = Build(3);
    frames(1);
    // Plot keys count from 1, so "house2" is plots[1] and plots[0] stays at level 0. The three
    // plots then cover site, built and upgraded in that order.
    PlayerPrefs::SetInt("house2", 1);
    PlayerPrefs::SetInt("house3", 2);
    for (Plot& p : C.plots) p.house->ShowLook();
    struct Want {
        bool site, built, upgraded;
    };
    const Want want[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(C.plots[i].site->activeSelf(), want[i].site);
        EXPECT_EQ(C.plots[i].built->activeSelf(), want[i].built);
        EXPECT_EQ(C.plots[i].upgraded->activeSelf(), want[i].upgraded);
    }
    EXPECT_EQ(C.plots[0].house->priceText->text, "50");
    EXPECT_EQ(C.plots[0].house->citizenText->text, "1");

    // Wallet takes coins first and citizens second. With neither, the first build at 50 coins and
    // 1 citizen is out of reach, yet its prices are still written on the button.
    Wallet(0, 0);
    enter(C, 0);
    EXPECT_EQ(C.buildText(1)->text, "50");
    EXPECT_EQ(C.buildText(2)->text, "1");
    EXPECT_EQ(C.buildButton->sprite, C.off);
    EXPECT_FALSE(C.upgradeButton->gameObject()->activeSelf());

    // Exactly the first upgrade price in both resources, which is already enough to light the
    // button.
    Wallet(100, 50);
    enter(C, 1);
    EXPECT_TRUE(C.upgradeButton->gameObject()->activeSelf());
    EXPECT_EQ(C.upgradeButton->sprite, C.on);
    EXPECT_EQ(Seller::ButtonText(C.upgradeButton, 1)->text, "100");
    EXPECT_EQ(Seller::ButtonText(C.upgradeButton, 2)->text, "50");
    // A built plot counts 100 coins and 1 citizen, an upgraded one twice that. The city totals
    // follow the same rule: 3 houses with 1 of them upgraded give 400 and 4.
    EXPECT_EQ(C.houses->offlineValues[0]->text, "+100");
    EXPECT_EQ(C.houses->offlineValues[1]->text, "+1");

    enter(C, 2);
    EXPECT_FALSE(C.upgradeButton->gameObject()->activeSelf()) << "nothing more to buy on an upgraded plot";
    EXPECT_EQ(C.houses->offlineValues[0]->text, "+200");
    EXPECT_EQ(C.houses->offlineValues[1]->text, "+2");
}

// Thirteen builds carry the citizen requirement past 50, where its step changes from 5 to 10. The
// coin price grows by 50 throughout.
TEST_F(SellerTest, BuildAndUpgradePricesGrowByTheirSteps) {
    City C = Build(13);
    frames(1);
    // Enough for the whole run: the builds cost 50 x (1 + 2 + ... + 13) = 4550 and the four
    // upgrades 700, so no press is refused for lack of money.
    Wallet(100000, 1000);
    const int coins[] = {50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650};
    const int people[] = {1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70};
    // Kept beside the store and compared exactly. That works because the amounts are whole numbers
    // small enough for a float to hold without rounding.
    float balance = 100000;
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("build " + std::to_string(i + 1));
        enter(C, i);
        EXPECT_EQ(C.buildText(1)->text, NumberText(coins[i]));
        EXPECT_EQ(C.buildText(2)->text, NumberText(people[i]));
        C.houses->BuildHouse();
        balance -= (float)coins[i];
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), balance);
        EXPECT_EQ(C.plots[i].house->level(), 1);
        EXPECT_TRUE(C.plots[i].built->activeSelf());
        EXPECT_EQ(prefInt("houses"), i + 1);
    }
    // The stored prices are those of the next build: 650 + 50 coins and 70 + 10 citizens.
    EXPECT_EQ(prefInt("housePrice"), 700);
    EXPECT_EQ(prefInt("housePriceC"), 80);

    // Upgrades have a price of their own, which the thirteen builds have not moved. It starts at
    // 100 coins and 50 citizens and grows by 50 and 10.
    const int upCoins[] = {100, 150, 200, 250};
    const int upPeople[] = {50, 60, 70, 80};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("upgrade " + std::to_string(i + 1));
        enter(C, i);
        EXPECT_EQ(Seller::ButtonText(C.upgradeButton, 1)->text, NumberText(upCoins[i]));
        EXPECT_EQ(Seller::ButtonText(C.upgradeButton, 2)->text, NumberText(upPeople[i]));
        C.houses->UpgradeHouse();
        balance -= (float)upCoins[i];
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), balance);
        EXPECT_EQ(C.plots[i].house->level(), 2);
        EXPECT_TRUE(C.plots[i].upgraded->activeSelf());
        EXPECT_FALSE(C.plots[i].built->activeSelf());
        EXPECT_EQ(prefInt("houses2"), i + 1);
    }
    EXPECT_EQ(prefInt("houses"), 13) << "upgrades build no new house";
    EXPECT_EQ(prefInt("citizens"), 1000) << "citizens are a requirement, never spent";
}

TEST_F(SellerTest, FirstBuildRaisesPricesRefreshesEveryBoardAndLeavesTheEffect) {
    City C = Build(3);
    frames(1);
    // 60 coins leave 10 after the first price of 50, and 1 citizen meets the requirement exactly.
    Wallet(60, 1);
    enter(C, 0);
    EXPECT_EQ(C.buildButton->sprite, C.on);
    Haptics::ClearRecord();
    C.houses->BuildHouse();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 10);
    EXPECT_EQ(prefInt("housePrice"), 100);
    EXPECT_EQ(prefInt("housePriceC"), 5);
    EXPECT_EQ(Haptics::playedCount(HapticKind::MediumImpact), 1);
    // The test does not call ShowLook here, so the build itself has to refresh the boards of the
    // other plots.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(C.plots[i].house->priceText->text, "100") << "every unbuilt plot shows the new price";
        EXPECT_EQ(C.plots[i].house->citizenText->text, "5");
    }
    int effects = 0;
    for (GameObject* go : SceneManager::GetActiveScene().objects())
        if (go->name.rfind("FxBuild", 0) == 0 && go != C.fxBuild) {
            ++effects;
            EXPECT_EQ(go->transform()->position(), C.plots[0].house->transform()->position());
        }
    EXPECT_EQ(effects, 1);
    seconds(0.4f);
    EXPECT_EQ(C.coins->coinsTxt->text, "10") << "the counter rolls to the balance";
}

TEST_F(SellerTest, BuildPressOutcomes) {
    // How the video goes: not asked for, played to its end, ended by CloseAd, or left unanswered
    // by SilentProvider.
    enum Video { None, Watched, Closed, Silent };
    struct Case {
        const char* name;
        float coins;
        int citizens;
        bool available;
        Video video;
        bool badges, built;
        float coinsAfter;
        int priceAfter, citizensPriceAfter;
        bool shakesCoins;
    };
    // The first build costs 50 coins and needs 1 citizen. A watched video leaves the 40 coins
    // alone but still raises the prices to 100 and 5, just as a paid build does. A refused or
    // unfinished one leaves them at 50 and 1.
    const Case cases[] = {
        {"paid", 60, 1, false, None, false, true, 10, 100, 5, false},
        {"video watched to the end", 40, 3, true, Watched, true, true, 40, 100, 5, false},
        {"video closed early", 40, 3, true, Closed, true, false, 40, 50, 1, false},
        {"service never answers", 40, 3, true, Silent, true, false, 40, 50, 1, false},
        {"too few coins, no video", 40, 3, false, None, false, false, 40, 50, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City C = Fresh(c.available, 2);
        SilentProvider* silent = nullptr;
        // The provider is swapped before the plot is entered, because the badges depend on whether
        // a video is available. The raw pointer is taken before the move, which empties the
        // unique_ptr.
        if (c.video == Silent) {
            auto p = std::make_unique<SilentProvider>();
            silent = p.get();
            Brevlo::SetProvider(std::move(p));
        }
        Wallet(c.coins, c.citizens);
        enter(C, 0);
        EXPECT_EQ(badgesShown(C), c.badges);
        EXPECT_EQ(C.houses->adRV, c.badges);
        C.houses->BuildHouse();
        if (c.video == Closed) {
            seconds(0.3f);
            Brevlo::CloseAd();
        }
        // Sampled before the long wait, as the shake is over within a quarter second. It is
        // expected just where coins are missing and no video can replace them.
        float shake = shakeOf(C.coinCounter);
        // Long enough for the simulated video to run to its end and for the build to complete.
        seconds(1.5f);
        EXPECT_EQ(C.plots[0].house->level(), c.built ? 1 : 0);
        EXPECT_EQ(C.plots[0].built->activeSelf(), c.built);
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), c.coinsAfter);
        EXPECT_EQ(prefInt("housePrice"), c.priceAfter);
        EXPECT_EQ(prefInt("housePriceC"), c.citizensPriceAfter);
        EXPECT_EQ(shake > 0.01f, c.shakesCoins);
        if (silent) {
            // One press makes one request, and that request is still open during the steps below.
            // It must not block a paid build, which takes 50 of the 60 coins.
            EXPECT_EQ(silent->kept.size(), 1u);
            // The panel is as usable as before: with the coins in hand the next press pays.
            Wallet(60, 3);
            C.houses->UpdateColor();
            EXPECT_FALSE(badgesShown(C));
            C.houses->BuildHouse();
            EXPECT_EQ(C.plots[0].house->level(), 1);
            EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 10);
        }
    }
}

TEST_F(SellerTest, VideoNeverStandsInForCitizens) {
    Videos(true);
    City C = Build(2);
    frames(1);
    // The coins would cover the price of 50, but the one citizen needed is missing. A video is on
    // offer and still must not be shown or hinted at by a badge.
    Wallet(100, 0);
    enter(C, 0);
    EXPECT_FALSE(badgesShown(C));
    EXPECT_EQ(C.buildButton->sprite, C.off);
    C.houses->BuildHouse();
    EXPECT_LT(shakeOf(C.coinCounter), 0.01f) << "the missing resource is the citizens";
    seconds(1.5f);
    EXPECT_EQ(C.plots[0].house->level(), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 100);
    EXPECT_EQ(Brevlo::CallCount("ShowRewardedVideo"), 0);
}

TEST_F(SellerTest, CitizensRuleAfterABuild) {
    // The current value decides the step: below 50 it is 5 and from 50 on it is 10, so 49 gives 54
    // and 50 gives 60. The first step from 1 goes to 5, not 6. Near the top of the range the sum
    // would overflow, so the result stops at INT_MAX.
    const std::pair<int, int> steps[] = {
        {1, 5}, {5, 10}, {45, 50}, {49, 54}, {50, 60}, {60, 70}, {INT_MAX - 3, INT_MAX}};
    for (auto [now, next] : steps) EXPECT_EQ(HouseUI::NextBuildCitizens(now), next) << now;
}

TEST_F(SellerTest, InterstitialComesHalfASecondAfterAPaidBuildFromLevelThree) {
    // Inside this test the enumerator Build hides the rig's function of that name, so the city has
    // to come from Fresh.
    enum Kind { Build, Upgrade, VideoBuild };
    struct Case {
        const char* name;
        Kind kind;
        int level;
        int interstitials;
    };
    // Two conditions must hold together: a build paid with coins, and level 3 or above. An upgrade
    // or a video build at level 3 brings no interstitial.
    const Case cases[] = {
        {"paid build at level 2", Build, 2, 0},       {"paid build at level 3", Build, 3, 1},
        {"paid build at level 7", Build, 7, 1},       {"paid house upgrade at level 3", Upgrade, 3, 0},
        {"video build at level 3", VideoBuild, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City C = Fresh(c.kind == VideoBuild, 2);
        PlayerPrefs::SetInt("level", c.level);
        // Ten coins are short of the 50 needed, which sends the press to the video. In the other
        // rows 1000 coins and 100 citizens cover both a build and an upgrade.
        Wallet(c.kind == VideoBuild ? 10 : 1000, 100);
        // An upgrade needs a plot that is already built, and the level must be stored before the
        // panel reads it on entering.
        if (c.kind == Upgrade) PlayerPrefs::SetInt("house1", 1);
        enter(C, 0);
        Brevlo::ClearLog();
        if (c.kind == Upgrade)
            C.houses->UpgradeHouse();
        else
            C.houses->BuildHouse();
        // 0.45 seconds are 27 frames, just short of the 30 that make half a second. The longer
        // wait below then gives a late or repeated call time to appear.
        seconds(0.45f);
        EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0) << "not before half a second";
        seconds(1.5f);
        EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), c.interstitials);
        EXPECT_EQ(C.plots[0].house->level(), c.kind == Upgrade ? 2 : 1);
    }
}

TEST_F(SellerTest, PlotWithAnUnknownLevelShowsNothingAndSellsNothing) {
    // 3 is the first value past the upgraded level, -1 lies below the unbuilt one and 99 is far
    // outside the range.
    for (int level : {3, -1, 99}) {
        SCOPED_TRACE(level);
        City C = Fresh(true, 1);
        PlayerPrefs::SetInt("house1", level);
        C.plots[0].house->ShowLook();
        EXPECT_FALSE(C.plots[0].site->activeSelf());
        EXPECT_FALSE(C.plots[0].built->activeSelf());
        EXPECT_FALSE(C.plots[0].upgraded->activeSelf());

        // Plenty of both resources and an available video, so a refusal can come just from the
        // level.
        Wallet(5000, 500);
        // Marker values go in before entering. If UpdateColor wrote anything for an unknown level,
        // the null sprite or the word "before" would be gone.
        C.buildButton->sprite = nullptr;
        C.buildText(1)->text = "before";
        C.houses->offlineValues[0]->text = "before";
        enter(C, 0);
        EXPECT_EQ(C.buildButton->sprite, nullptr);
        EXPECT_EQ(C.buildText(1)->text, "before");
        EXPECT_EQ(C.houses->offlineValues[0]->text, "before");
        EXPECT_FALSE(C.upgradeButton->gameObject()->activeSelf());
        EXPECT_FALSE(badgesShown(C));

        C.houses->BuildHouse();
        C.houses->UpgradeHouse();
        // The completion step is called directly too, so it has to refuse an unknown level without
        // relying on the checks in BuildHouse.
        C.houses->BuildHouseComplete();
        seconds(1.5f);
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 5000);
        // The odd level is left as stored and not corrected, and both prices keep their starting
        // values.
        EXPECT_EQ(prefInt("house1"), level);
        EXPECT_EQ(prefInt("housePrice"), 50);
        EXPECT_EQ(prefInt("housePrice2"), 100);
        EXPECT_EQ(prefInt("houses"), 0);
    }
}

TEST_F(SellerTest, StoredPricesAndBalancesAreTakenAsTheyAreButNeverPayThePlayer) {
    struct Case {
        const char* name;
        float coins;
        int price;
        bool built;
        float coinsAfter;
        int priceAfter;
    };
    // A price of -50 charges nothing and then grows by 50 to 0. INT_MAX - 10 plus 50 would
    // overflow, so the new price stops at INT_MAX. Its row casts the price to float because the
    // balance is a float and the subtraction rounds in the same way. A NaN balance compares false
    // with any price and so cannot pay.
    const Case cases[] = {
        {"negative price", 10, -50, true, 10, 0},
        {"price beyond any balance", 1e9f, INT_MAX, false, 1e9f, INT_MAX},
        {"price at the top of the range", 4e9f, INT_MAX - 10, true, 4e9f - (float)(INT_MAX - 10), INT_MAX},
        {"negative balance", -5, 50, false, -5, 50},
        {"balance that is not a number", std::nanf(""), 50, false, std::nanf(""), 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        City C = Fresh(false, 1);
        Wallet(c.coins, 10);
        PlayerPrefs::SetInt("housePrice", c.price);
        enter(C, 0);
        C.houses->BuildHouse();
        EXPECT_EQ(C.plots[0].house->level(), c.built ? 1 : 0);
        float after = PlayerPrefs::GetFloat("coins");
        // NaN is not equal to itself, so a plain equality check would fail even when the balance
        // was left alone.
        if (std::isnan(c.coinsAfter))
            EXPECT_TRUE(std::isnan(after));
        else
            EXPECT_EQ(after, c.coinsAfter);
        // Written as a negated "greater than" because that comparison is false for NaN. A "less or
        // equal" check would fail on the NaN row.
        EXPECT_FALSE(after > c.coins) << "a purchase never adds coins";
        EXPECT_EQ(prefInt("housePrice"), c.priceAfter);
    }
}

TEST_F(SellerTest, ExactlyThePriceInTheWalletPaysAndLeavesNothing) {
    City C = Build(2);
    frames(1);
    Wallet(50, 1);
    enter(C, 0);
    EXPECT_EQ(C.buildButton->sprite, C.on);
    C.houses->BuildHouse();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0);
    EXPECT_EQ(C.plots[0].house->level(), 1);

    // The build emptied the wallet, so it is refilled with exactly the upgrade price. Entering
    // again makes the panel read the new balance.
    Wallet(100, 50);
    enter(C, 0);
    EXPECT_EQ(C.upgradeButton->sprite, C.on);
    C.houses->UpgradeHouse();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0);
    EXPECT_EQ(C.plots[0].house->level(), 2);
    // The next build costs 100 coins and 5 citizens. The 50 citizens are still there, so the empty
    // coin balance is what turns the button off.
    enter(C, 1);
    EXPECT_EQ(C.buildButton->sprite, C.off) << "the next build is out of reach";
}

TEST_F(SellerTest, PressWithoutACurrentPlotDoesNothing) {
    City C = Build(1);
    frames(1);
    // Enough for a build or an upgrade, so the missing plot is the reason nothing happens. The
    // three calls must cope with houseCur being unset.
    Wallet(500, 50);
    C.houses->BuildHouse();
    C.houses->UpgradeHouse();
    C.houses->BuildHouseComplete();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 500);
    EXPECT_EQ(prefInt("housePrice"), 50);
    EXPECT_EQ(prefInt("house1"), 0);
}

TEST_F(SellerTest, RotateHousesTurnsEachUpgradedLookLikeItsBuiltLook) {
    City C = Build(2);
    GameObject* tools = SceneManager::GetActiveScene().CreateGameObject("HouseTools");
    auto* ht = tools->AddComponent<HouseTools>();
    frames(1);
    // The two plots get different angles, so copying one rotation to both would not pass.
    C.plots[0].built->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    C.plots[1].built->transform()->SetRotation(Quaternion::Euler(0, -30, 0));
    ht->RotateHouses();
    for (Plot& p : C.plots)
        EXPECT_NEAR(Quaternion::Angle(p.upgraded->transform()->rotation(), p.built->transform()->rotation()), 0, 1e-3);
}

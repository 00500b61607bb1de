// The coin wallet: the counter's number text, batch payments with flying coins, and the
// sellers' roll and refusal shake.
#include <cmath>

#include "engine/core/numtext.h"
#include "tests/game/level/level_rig.h"

using namespace levelrig;

// Halves go to the even neighbour, so 36.5 shows 36 while 37.5 shows 38. With the flag set the
// fraction is dropped instead, and 36.9 shows 36. Past seven digits the text turns to exponent
// form in both modes: 9999999 stays plain, 12345678 becomes 1.234568E+07.
TEST(CoinRoll, RoundsHalvesToEvenOrTruncatesForUpgrades) {
    struct Case {
        float value;
        bool truncate;
        const char* shown;
    };
    for (const Case& c :
         {Case{36.5f, false, "36"}, Case{37.5f, false, "38"}, Case{2.5f, false, "2"}, Case{3.5f, false, "4"},
          Case{36.9f, false, "37"}, Case{36.9f, true, "36"}, Case{36.5f, true, "36"}, Case{99.99f, true, "99"},
          Case{0.4f, true, "0"}, Case{9999999.0f, false, "9999999"}, Case{12345678.0f, false, "1.234568E+07"},
          Case{12345678.0f, true, "1.234568E+07"}}) {
        EXPECT_EQ(CoinManager::RollText(c.value, c.truncate), c.shown) << c.value << (c.truncate ? " cut" : "");
    }
}

TEST_F(LevelTest, CounterShowsTheBalanceInNumberText) {
    for (float balance : {0.0f, 150.0f, 12345678.0f}) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        // A balance of 0 is left unsaved, so that pass also covers a player with no stored coins.
        if (balance > 0) PlayerPrefs::SetFloat("coins", balance);
        Templates t;
        Level L = Build(t, {0, 0, 0, false, false});
        frames(1);
        // The large balance is held to a literal, so the exponent form is checked without relying
        // on NumberText itself.
        EXPECT_EQ(L.coins->coinsTxt->text, balance == 12345678.0f ? "1.234568E+07" : NumberText(balance));
        Engine::Reset();
    }
}

namespace {
// Coins are counted as children of the effects parent, so one that has landed and been removed
// drops out.
int flyingCoins(const Level& L) { return L.coins->coinFxParent->childCount(); }
}  // namespace

TEST_F(LevelTest, AddCoinsCreditsAtOnceFliesCoinsAndSettlesOnTheBalance) {
    PlayerPrefs::SetFloat("coins", 100);
    Level L = Build(tpl, {0, 0, 0, false, false});
    frames(1);
    // Pays 10 with three flying coins. The save moves to 110 within the call, while the text keeps
    // 100 until the roll starts.
    L.coins->AddCoins(10, 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 110);
    EXPECT_TRUE(L.coins->coinFxParent->parent()->gameObject()->activeSelf()) << "the effects layer switches on";
    EXPECT_EQ(flyingCoins(L), 1) << "the first coin comes at once";
    EXPECT_EQ(L.coins->coinsTxt->text, "100");
    seconds(0.35f);
    EXPECT_EQ(flyingCoins(L), 3);
    EXPECT_TRUE(L.coins->lerpCoins);
    // Cleared here so that the three selection ticks counted below come from the landings, one per
    // coin.
    Haptics::ClearRecord();
    seconds(1.5f);
    EXPECT_EQ(flyingCoins(L), 0) << "every coin lands and goes";
    EXPECT_EQ(Haptics::playedCount(HapticKind::Selection), 3);
    EXPECT_FALSE(L.coins->lerpCoins);
    EXPECT_EQ(L.coins->coinsTxt->text, "110");
}

TEST_F(LevelTest, BatchRollWritesOnlyWholeNumbersAndEndsAfterHalfASecond) {
    PlayerPrefs::SetFloat("coins", 0);
    Level L = Build(tpl, {0, 0, 0, false, false});
    frames(1);
    L.coins->AddCoins(7, 0);
    EXPECT_EQ(flyingCoins(L), 0);
    // The roll begins about 0.2 s after the payment, so the 40 frames sampled next cover its full
    // half second.
    seconds(0.2f);
    std::vector<std::string> shown;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        // Repeats are dropped, so the list's size is the number of steps the counter visibly took.
        if (shown.empty() || shown.back() != L.coins->coinsTxt->text) shown.push_back(L.coins->coinsTxt->text);
    }
    for (const std::string& s : shown) EXPECT_EQ(s.find('.'), std::string::npos) << s;
    EXPECT_EQ(shown.back(), "7");
    EXPECT_GT(shown.size(), 3u) << "the counter rolls rather than jumps";
    EXPECT_EQ(CoinManager::RollText(0, false), "0");
}

TEST_F(LevelTest, SecondPaymentDuringARollContinuesItAndEndsOnTheTotal) {
    PlayerPrefs::SetFloat("coins", 0);
    Level L = Build(tpl, {0, 0, 0, false, false});
    frames(1);
    L.coins->AddCoins(100, 0);
    seconds(0.1f);
    L.coins->AddCoins(50, 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 150);
    // At 0.3 s in all, the second payment's own delay has run out and it has taken over the roll.
    seconds(0.2f);  // the second roll starts 0.1 s into the first
    EXPECT_TRUE(L.coins->lerpCoins);
    // The restart begins from the number then on show, part of the way to 100, so the counter
    // doesn't jump back to 0.
    float shownAtRestart = L.coins->startCoins;
    EXPECT_GT(shownAtRestart, 0);
    EXPECT_LT(shownAtRestart, 150);
    // The first roll would end 0.5 s after it began at 0.2 s, so at 0.7 s.
    seconds(0.3f);
    EXPECT_TRUE(L.coins->lerpCoins);
    EXPECT_NE(L.coins->coinsTxt->text, "150");
    // This is 0.75 s in all: past 0.7, where the first roll ends, but short of 0.8, where a fresh
    // half second from the second payment would end. The second payment changes the start and the
    // target, not the clock.
    seconds(0.15f);
    EXPECT_FALSE(L.coins->lerpCoins);
    EXPECT_EQ(L.coins->coinsTxt->text, "150");
}

TEST_F(LevelTest, AddCoinCreditsOneAndShowsItAtOnce) {
    PlayerPrefs::SetFloat("coins", 41);
    Level L = Build(tpl, {0, 0, 0, false, false});
    frames(1);
    // Unlike AddCoins, this has no delay or roll: the save and the text both change within the
    // call.
    L.coins->AddCoin();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 42);
    EXPECT_EQ(L.coins->coinsTxt->text, "42");
}

TEST_F(LevelTest, ACoinLandsOnAMovingTarget) {
    Level L = Build(tpl, {0, 0, 0, false, false});
    frames(1);
    // OneCoinFx is called directly here, so the layer that AddCoins would switch on is switched on
    // by hand.
    L.coins->coinFxParent->parent()->gameObject()->SetActive(true);
    L.coins->OneCoinFx({100, 100});
    ASSERT_EQ(flyingCoins(L), 1);
    Ref<CoinFx> coin = L.coins->coinFxParent->GetChild(0)->gameObject()->GetComponent<CoinFx>();
    seconds(0.55f);
    ASSERT_TRUE(coin);
    EXPECT_TRUE(coin->lerp);
    Transform* icon = L.coins->coinsFxEnd->transform();
    icon->SetPosition({500, 900, 0});
    // The coin is gone in the frame it lands; the frame before, it is on its way to where
    // the icon is now, not to where it was.
    Vector3 last;
    float progress = 0;
    for (int i = 0; coin && i < 120; ++i) {
        last = coin->transform()->position();
        // By now progression has already been stepped past the position just read, so one frame's
        // step is taken off.
        progress = coin->progression - coin->speed * kFrame;  // the blend used for this position
        frames(1);
    }
    EXPECT_FALSE(coin);
    // The blend runs from the start point to the icon's new place: at a progress of 0.9, x is 460
    // and y is 820.
    EXPECT_NEAR(last.x, 100 + (500 - 100) * progress, 0.05f);
    EXPECT_NEAR(last.y, 100 + (900 - 100) * progress, 0.05f);
    EXPECT_GT(progress, 0.8f);
    EXPECT_NE(icon->localScale(), Vector3::one()) << "the icon is punched on landing";
}

TEST_F(LevelTest, SellersRollDownShowsWholeNumbersAndEndsOnTheBalance) {
    for (bool truncate : {false, true}) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetFloat("coins", 100);
        Templates t;
        Level L = Build(t, {0, 0, 0, false, false});
        frames(1);
        PlayerPrefs::SetFloat("coins", 37);
        CoinManager::RollCounter(L.coins->coinsTxt, 37, truncate);
        std::vector<float> seen;
        for (int i = 0; i < 30; ++i) {
            frames(1);
            float v = 0;
            ASSERT_TRUE(ParseNumber(L.coins->coinsTxt->text, v)) << L.coins->coinsTxt->text;
            EXPECT_EQ(v, std::floor(v));
            if (!seen.empty()) {
                // Neighbouring frames may give the same whole number, so equal values pass and
                // only a rise fails.
                EXPECT_LE(v, seen.back());
            }
            seen.push_back(v);
        }
        EXPECT_EQ(L.coins->coinsTxt->text, "37");
        Engine::Reset();
    }
}

TEST_F(LevelTest, RefusalShakePutsTheScaleBack) {
    Level L = Build(tpl, {0, 0, 0, false, false});
    frames(1);
    Transform* box = L.coins->coinsTxt->transform()->parent();
    CoinManager::RefuseShake(*L.coins, box);
    frames(3);
    EXPECT_NE(box->localScale(), Vector3::one());
    seconds(0.3f);
    // The comparison is exact, so no residue may stay behind to add up over repeated refusals.
    EXPECT_EQ(box->localScale(), Vector3::one());
}

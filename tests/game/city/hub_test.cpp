// The hub's station rules: what entering, staying in and leaving each kind of station
// switches on the switchboard, in the rules' order.
#include <functional>

#include "game/city/CityBase.h"
#include "game/city/Construction.h"
#include "game/city/House.h"
#include "game/city/Timer.h"
#include "tests/game/city/hub_rig.h"

using namespace hubrig;

namespace {
// A snapshot of seven switches, so that one comparison also catches a flag that should have stayed
// off. The city flag is not among them; the test of the exact edges checks it by distance.
struct Flags {
    bool construction, house, houseB, offline, titanlab, missions, timer;
};
Flags flagsOf(const CityUI& u) {
    // Filled by position, so the order here must match the declaration of Flags, as must the rows
    // of the case table.
    return {u.construction, u.house, u.houseB, u.offline, u.titanlab, u.missions, u.timer};
}
bool operator==(const Flags& a, const Flags& b) {
    return a.construction == b.construction && a.house == b.house && a.houseB == b.houseB && a.offline == b.offline &&
           a.titanlab == b.titanlab && a.missions == b.missions && a.timer == b.timer;
}
// Lets a failed comparison print the flags by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const Flags& f) {
    return o << "construction " << f.construction << " house " << f.house << " houseB " << f.houseB << " offline "
             << f.offline << " titanlab " << f.titanlab << " missions " << f.missions << " timer " << f.timer;
}
const Flags kNone{false, false, false, false, false, false, false};

enum class Cur { None, Timer, Construction, House };

// One kind of station: dress adds its components, inside holds the flags expected while standing
// in it, current names the panel that gets a current station, and soon tells whether the notice
// shows.
struct Case {
    const char* kind;
    const char* tag;
    bool video;
    std::function<void(GameObject*)> dress;
    Flags inside;
    Cur current;
    bool soon;
};

void AddTimer(GameObject* s) {
    Scene& sc = *s->scene();
    sc.BeginBuild();
    // The Timer sits on a child and not on the station itself, unlike the construction and the
    // house below, so the hub has to find it from the parent object.
    GameObject* clock = sc.CreateGameObject("Clock", s->transform());
    clock->AddComponent<Timer>()->id = "lab";
    sc.EndBuild();
}
void AddConstruction(GameObject* s, bool built) {
    s->AddComponent<Construction>()->id = "offline";
    // The key is the id followed by "cons", so this decides whether the station above counts as
    // built.
    PlayerPrefs::SetInt("offlinecons", built ? 1 : 0);
}
void AddHouse(GameObject* s, int level) {
    s->AddComponent<House>()->id = 7;
    // The key is "house" followed by the id. Both house rows use plot 7, so the later row
    // overwrites the level of the earlier one.
    PlayerPrefs::SetInt("house7", level);
}
}  // namespace

TEST_F(HubTest, EnteringStayingAndLeavingEachKindOfStation) {
    // Components are judged before the tag. A "Titanlab" station with a timer never sets titanlab,
    // and without a video it sets no flag at all, though the timer still becomes current. An
    // unbuilt construction opens its own panel, while a built one falls through to the rule of its
    // "Offline" tag.
    const Case cases[] = {
        {"timer with a video",
         "Titanlab",
         true,
         AddTimer,
         {false, false, false, false, false, false, true},
         Cur::Timer,
         false},
        {"timer without a video", "Titanlab", false, AddTimer, kNone, Cur::Timer, false},
        {"unbuilt construction",
         "Offline",
         true,
         [](GameObject* s) { AddConstruction(s, false); },
         {true, false, false, false, false, false, false},
         Cur::Construction,
         false},
        {"built construction",
         "Offline",
         true,
         [](GameObject* s) { AddConstruction(s, true); },
         {false, false, false, true, false, false, false},
         Cur::None,
         false},
        {"unbuilt house",
         "House",
         true,
         [](GameObject* s) { AddHouse(s, 0); },
         {false, true, false, false, false, false, false},
         Cur::House,
         false},
        {"built house",
         "House",
         true,
         [](GameObject* s) { AddHouse(s, 1); },
         {false, false, true, false, false, false, false},
         Cur::House,
         false},
        {"shop", "Shop", true, [](GameObject*) {}, kNone, Cur::None, true},
        {"titan lab",
         "Titanlab",
         true,
         [](GameObject*) {},
         {false, false, false, false, true, false, false},
         Cur::None,
         false},
        {"missions",
         "Missions",
         true,
         [](GameObject*) {},
         {false, false, false, false, false, true, false},
         Cur::None,
         false},
        {"other tag", "Untagged", true, [](GameObject*) {}, kNone, Cur::None, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Video(c.video);
        // The current stations outlast leaving, so the one from the previous row has to be cleared
        // or it would answer for this one.
        houseUI->houseCur = nullptr;
        consUI->consCur = nullptr;
        timerUI->timerCur = nullptr;
        soonTxt->transform()->SetLocalScale(Vector3::zero());
        // Earlier stations stay in the scene. Steps of 20 keep the boxes, 2 wide, well clear of
        // one another.
        x += 20;
        GameObject* s = Station(c.kind, c.tag, {x, 0, 0});
        c.dress(s);
        WalkTo({x, 0, 0});
        EXPECT_EQ(flagsOf(*cityUI), c.inside);
        EXPECT_EQ(timerUI->timerCur.get() != nullptr, c.current == Cur::Timer);
        EXPECT_EQ(consUI->consCur.get() != nullptr, c.current == Cur::Construction);
        EXPECT_EQ(houseUI->houseCur.get() != nullptr, c.current == Cur::House);
        EXPECT_EQ(soonPlayed(), c.soon);
        // Staying keeps the flags and never shows the notice again.
        frames(60);
        // The notice from entering has had a second to play. With the scale forced to zero, any
        // size seen after the next 30 frames would mean it was started again by staying.
        soonTxt->transform()->SetLocalScale(Vector3::zero());
        frames(30);
        EXPECT_EQ(flagsOf(*cityUI), c.inside);
        EXPECT_FALSE(soonPlayed());
        // Moves 30 away along z, out of the box, so all the flags must drop.
        WalkTo({x, 0, -30});
        EXPECT_EQ(flagsOf(*cityUI), kNone);
        // The panels keep their current station after leaving.
        EXPECT_EQ(houseUI->houseCur.get() != nullptr, c.current == Cur::House);
        EXPECT_EQ(consUI->consCur.get() != nullptr, c.current == Cur::Construction);
    }
}

TEST_F(HubTest, AStationChangingUnderTheCharacterSwitchesPanelsOnTheNextStep) {
    // A video turning up while the character waits at a timed station opens its panel.
    Video(false);
    GameObject* timed = Station("Timed", "Titanlab", {20, 0, 0});
    AddTimer(timed);
    WalkTo({20, 0, 0});
    EXPECT_FALSE(cityUI->timer);
    // The walker does not move here. The panel has to open because the rules are judged again
    // while the character stays, not just on entering.
    Video(true);
    frames(3);
    EXPECT_TRUE(cityUI->timer);
    WalkTo({0, 0, -30});
    EXPECT_FALSE(cityUI->timer);

    // A house built on the spot opens the upgrade panel of the same plot.
    GameObject* plot = Station("House7", "House", {40, 0, 0});
    AddHouse(plot, 0);
    WalkTo({40, 0, 0});
    EXPECT_TRUE(cityUI->house);
    // Stands in for a finished build: the level goes up and the flag drops. While the walker
    // stays, the rules must then choose houseB and must not switch house back on.
    PlayerPrefs::SetInt("house7", 1);
    cityUI->house = false;  // what the build's completion does
    frames(3);
    EXPECT_FALSE(cityUI->house);
    EXPECT_TRUE(cityUI->houseB);
    EXPECT_EQ(houseUI->houseCur->gameObject(), plot);
}

TEST_F(HubTest, AStationWithoutABodyIsIgnored) {
    Station("Lab", "Titanlab", {20, 0, 0}, 2, /*body=*/false);
    WalkTo({20, 0, 0});
    EXPECT_FALSE(cityUI->titanlab);
    frames(20);
    EXPECT_FALSE(cityUI->titanlab);
    // Leaving it clears nothing either.
    cityUI->titanlab = true;
    // The flag was set by hand, so it would be cleared here if leaving a station without a body
    // counted.
    WalkTo({0, 0, -30});
    EXPECT_TRUE(cityUI->titanlab);
}

TEST_F(HubTest, TwoStationsAtOnceEachKeepTheirOwnFlags) {
    // The lab covers x from 17 to 23 and the board from 21 to 23, so 22 lies inside both. At 18
    // the walker, 0.35 in radius, touches the lab alone. Leaving the board must clear the board's
    // flag and no other.
    Station("Lab", "Titanlab", {20, 0, 0}, 6);
    Station("Board", "Missions", {22, 0, 0}, 2);
    WalkTo({22, 0, 0});
    EXPECT_TRUE(cityUI->titanlab);
    EXPECT_TRUE(cityUI->missions);
    WalkTo({18, 0, 0});  // still in the lab, out of the board
    EXPECT_TRUE(cityUI->titanlab);
    EXPECT_FALSE(cityUI->missions);
}

TEST_F(HubTest, HomeAndCityBasePanelsAtTheirExactEdges) {
    Scene& s = scene();
    s.BeginBuild();
    GameObject* base = s.CreateGameObject("CityBase");
    // Nine away from the origin, so the two circles of radius 2 do not meet and no position can
    // switch on both panels.
    base->transform()->SetPosition({-9, 0, 0});
    base->AddComponent<CityBase>();
    s.EndBuild();
    frames(2);
    struct Edge {
        Vector3 at;
        bool city;
        // One step moves a tenth of the way to the target: 0.5 + (1 - 0.5) x 0.1 = 0.55, or 0.5 +
        // (0 - 0.5) x 0.1 = 0.45.
        float home;  // "blendUI" one frame after 0.5: 0.55 towards shown, 0.45 towards hidden
    };
    const Edge edges[] = {
        {{-7, 0, 0}, false, 0.45f},     // exactly 2 from the base: off (the test is strictly below 2)
        {{-7.01f, 0, 0}, true, 0.45f},  // just inside
        {{2, 0, 0}, false, 0.55f},      // exactly 2 from the origin: home shown (at most 2)
        {{0, 0, 2.01f}, false, 0.45f},  // just outside
        {{0, 0, 0}, false, 0.55f},
    };
    Animator* home = cityUI->homeAnim.get();
    for (const Edge& e : edges) {
        // One of the two coordinates is zero in each row, so the sum is enough to tell which edge
        // failed.
        SCOPED_TRACE(e.at.x + e.at.z);
        cityUI->city = false;
        walker->transform()->SetPosition(e.at);
        frames(1);
        // Set after a frame at the new position, so exactly one blend step lies between this value
        // and the check.
        home->SetFloat("blendUI", 0.5f);
        frames(1);
        EXPECT_EQ(cityUI->city, e.city);
        EXPECT_NEAR(home->GetFloat("blendUI"), e.home, 1e-5f);
    }
}

TEST_F(HubTest, PanelsBlendTowardsTheirFlagsByATenthAFrame) {
    Animator* house = cityUI->houseAnim.get();
    CanvasGroup* group = house->GetComponent<CanvasGroup>();
    EXPECT_FLOAT_EQ(house->GetFloat("blendUI"), 0);
    cityUI->house = true;
    frames(1);
    // The first step covers a tenth of the full way. The second covers a tenth of the remaining
    // 0.9, which gives 0.1 + 0.09 = 0.19.
    EXPECT_NEAR(house->GetFloat("blendUI"), 0.1f, 1e-6f);
    frames(1);
    EXPECT_NEAR(house->GetFloat("blendUI"), 0.19f, 1e-6f);
    frames(60);
    EXPECT_GT(house->GetFloat("blendUI"), 0.99f);
    // The look follows: the group's alpha and the animator's scale.
    EXPECT_NEAR(group->alpha, house->GetFloat("blendUI"), 1e-6f);
    // The scale runs from 0.6 when hidden to 1 when shown, so a hidden panel is smaller but does
    // not shrink to nothing.
    EXPECT_NEAR(house->transform()->localScale().x, 1, 0.01f);
    EXPECT_TRUE(group->blocksRaycasts);
    cityUI->house = false;
    // Sixty steps leave 0.9 to the power of 60, about 0.002, of the starting value. The blend
    // nears 0 without reaching it, hence the tolerances.
    frames(60);
    EXPECT_LT(house->GetFloat("blendUI"), 0.01f);
    EXPECT_NEAR(house->transform()->localScale().x, 0.6f, 0.01f);
    // A faded panel must let presses through to whatever lies behind it.
    EXPECT_FALSE(group->blocksRaycasts);
}

TEST_F(HubTest, CityTotalsFromTheStore) {
    struct Totals {
        int citizens, houses, houses2, offline, offlinecons;
        const char *citizensTxt, *housesTxt, *perDay, *perDayC;
    };
    // Coins per day are 100 for each house and upgrade, plus 24 times the hourly amount once
    // "offlinecons" is set. The last row gives 2 x 100 + 16 x 24 = 584. Citizens per day are
    // houses plus upgrades, so 3 + 1 = 4, whatever the number of citizens already living there.
    const Totals cases[] = {
        {0, 0, 0, 10, 0, "x 0", "x 0", "0", "0"},
        {12, 3, 1, 10, 0, "x 12", "x 3", "400", "4"},  // the hourly part is left out until the building stands
        {12, 3, 1, 10, 1, "x 12", "x 3", "640", "4"},  // 400 + 10 x 24
        {5, 2, 0, 16, 1, "x 5", "x 2", "584", "2"},
    };
    Scene& s = scene();
    s.BeginBuild();
    auto text = [&](const char* n) {
        GameObject* go = s.CreateGameObject(n);
        go->AddComponent<RectTransform>();
        return go->AddComponent<Text>();
    };
    cityUI->citizensTxt = text("Citizens");
    cityUI->housesTxt = text("Houses");
    cityUI->totalOfflineTxt = text("PerDay");
    cityUI->totalOfflineTxtC = text("PerDayC");
    s.EndBuild();
    for (const Totals& c : cases) {
        PlayerPrefs::SetInt("citizens", c.citizens);
        PlayerPrefs::SetInt("houses", c.houses);
        PlayerPrefs::SetInt("houses2", c.houses2);
        PlayerPrefs::SetInt("offline", c.offline);
        PlayerPrefs::SetInt("offlinecons", c.offlinecons);
        // The store is changed directly, so the texts are refreshed by hand before they are read.
        cityUI->UpdateTexts();
        EXPECT_EQ(cityUI->citizensTxt->text, c.citizensTxt);
        EXPECT_EQ(cityUI->housesTxt->text, c.housesTxt);
        EXPECT_EQ(cityUI->totalOfflineTxt->text, c.perDay);
        EXPECT_EQ(cityUI->totalOfflineTxtC->text, c.perDayC);
    }
}

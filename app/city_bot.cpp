#include "app/city_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/console_city.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/joystick.h"
#include "engine/ui/ui.h"
#include "game/city/Construction.h"
#include "game/city/House.h"
#include "game/city/OfflineEarnings.h"
#include "game/city/PlayerCity.h"
#include "game/menu/Mission.h"

namespace {

const char* const kPolicies[] = {"cheapest", "builder", "none"};
constexpr int kHouseStreet = 17;  // z of the street between the two rows of plots

enum class Kind { Upgrade, House, HouseUpgrade, Construction, Claim, Portal };

// One thing to do at a station: walk there, press its button, see that it took.
struct Action {
    Kind kind = Kind::Portal;
    std::string station;  // object to walk into ("" for home)
    std::string button;
    std::string key;   // the saved number the press changes
    double price = 0;  // as the board shows it
    int before = 0;    // the key's value before the press
};

bool shown(GameObject* go) { return go && go->activeInHierarchy(); }

struct Bot {
    bool hooked = false, enabled = false;
    std::string policy = "cheapest";
    CityLedger ledger;
    int visits = 0;
    bool inCity = false, leaving = false;

    enum class Phase { Arrive, Collect, Plan, Walk, Press, Check, Done } phase = Phase::Arrive;
    int phaseFrames = 0;
    Action act;
    std::vector<std::string> blocked;  // actions refused this visit (station + button)
    bool boardVisited = false;         // the missions board has been seen this visit
    double pageAmount = 0;
    std::string lastPageText;
    int pageSteady = 0;

    // The walk under way: waypoints on the ground, then the station's trigger (or the last point).
    std::vector<Vector2> route;
    Ref<GameObject> goal;
    bool fingerDown = false;
    Vector2 origin;
    float bestDist = 1e9f;  // nearest the walker has come to the current point
    size_t pointsLeft = 0;
    int stuckFrames = 0, detourFrames = 0, walkTries = 0;
    float detourSide = 1;
    int tapFrames = -1;  // frames since a tap's press, -1 with no tap under way

    void Tick();
    void Visit(Scene& s);
    bool trace = false;
    void Log(const std::string& line) const {
        if (trace)
            std::fprintf(stderr, "city %5ld: %s (coins %.0f)\n", (long)Time::frameCount, line.c_str(),
                         PlayerPrefs::GetFloat("coins"));
    }
    void Go(Phase p) {
        static const char* names[] = {"arrive", "collect", "plan", "walk", "press", "check", "done"};
        Log(std::string(names[(int)p]) + " " + act.station + " " + act.button);
        phase = p;
        phaseFrames = 0;
    }
    bool Plan(Scene& s);
    std::vector<Action> Candidates(Scene& s);
    void StartWalk(Scene& s, const std::string& station, Vector2 point);
    bool StepWalk(Scene& s);  // true once arrived (or given up)
    bool walkFailed = false;
    bool Press(Scene& s, const std::string& name);  // true once the tap is in
};

Bot& bot() {
    static Bot b;
    return b;
}

Vector2 flat(const Vector3& v) { return {v.x, v.z}; }

bool touches(PlayerCity* pc, GameObject* target) {
    for (Collider* c : pc->touching())
        for (const Transform* t = c->transform(); t; t = t->parent())
            if (t->gameObject() == target) return true;
    return false;
}

void Bot::StartWalk(Scene& s, const std::string& station, Vector2 point) {
    PlayerCity* pc = s.FindObjectOfType<PlayerCity>();
    goal = station.empty() ? nullptr : s.Find(station);
    Vector2 to = goal ? flat(goal->transform()->position()) : point;
    Vector2 from = pc ? flat(pc->transform()->position()) : Vector2{};
    // The town's streets: the avenue up the middle (x 0), the house street across it; a walk
    // off the avenue goes back to it first and leaves it at the goal's street.
    auto street = [](Vector2 p) { return p.y > 10 && p.y < 24 ? (float)kHouseStreet : p.y; };
    route.clear();
    if (std::fabs(from.x - to.x) > 2.5f || std::fabs(street(from) - street(to)) > 2.5f) {
        if (std::fabs(from.x) > 2) {
            route.push_back({from.x, street(from)});
            route.push_back({0, street(from)});
        }
        route.push_back({0, street(to)});
        if (std::fabs(to.x) > 2) route.push_back({to.x, street(to)});
    }
    route.push_back(to);
    fingerDown = false;
    stuckFrames = detourFrames = 0;
    bestDist = 1e9f;
    walkFailed = false;
    Go(Phase::Walk);
}

bool Bot::StepWalk(Scene& s) {
    PlayerCity* pc = s.FindObjectOfType<PlayerCity>();
    VirtualJoystick* stick = s.FindObjectOfType<VirtualJoystick>();
    if (!pc || !stick) return walkFailed = true;
    const Vector3 p3 = pc->transform()->position();
    const Vector2 p = flat(p3);
    auto lift = [&]() {
        if (fingerDown) Input::QueuePointerUp(0);
        fingerDown = false;
    };
    // Arrived: in the station's trigger, or on the last point.
    bool arrived = route.size() == 1 && (goal ? touches(pc, goal.get()) : (route[0] - p).magnitude() <= 0.5f);
    if (arrived || phaseFrames > 60 * 25) {
        walkFailed = !arrived;
        lift();
        return true;
    }
    while (route.size() > 1 && (route[0] - p).magnitude() < 0.8f) route.erase(route.begin());
    if (trace && phaseFrames % 60 == 0) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "walking at %.1f %.1f to %.1f %.1f (%zu points left), finger %s", p.x, p.y,
                      route[0].x, route[0].y, route.size(), fingerDown ? "down" : "up");
        Log(buf);
    }
    if (!fingerDown) {
        if (!FreeFingerSpot(origin)) return false;
        Input::QueuePointerDown(0, origin.x, origin.y);  // the stick takes this point as its centre
        fingerDown = true;
        return false;
    }
    Vector2 d = route[0] - p;
    float len = d.magnitude();
    // Held against something for a second: lean off to one side for a moment.
    // No nearer to the point for a second (against a wall, pushing through the townsfolk):
    // lean off to one side for a moment, the other side the next time.
    if (route.size() != pointsLeft) {
        pointsLeft = route.size();
        bestDist = 1e9f;
        stuckFrames = 0;
    }
    if (detourFrames > 0) {
        --detourFrames;
        d = Vector2{-d.y, d.x} * detourSide;
        len = d.magnitude();
        if (detourFrames == 0) bestDist = 1e9f;
    } else if (len < bestDist - 0.5f) {
        bestDist = len;
        stuckFrames = 0;
    } else if (++stuckFrames > 60) {
        stuckFrames = 0;
        detourFrames = 40;
        detourSide = -detourSide;
    }
    const float scale = stick->transform()->lossyScale().x > 0 ? stick->transform()->lossyScale().x : 1;
    const float reach = stick->radius * scale;
    // Full stick far away, easing off over the last unit so the walker does not overshoot.
    float lean = route.size() > 1 || len > 1 ? 1.0f : std::max(0.25f, len);
    Vector2 knob = len > 0 ? d * (lean * 0.98f * reach / len) : Vector2{};
    Input::QueuePointerMove(origin.x + knob.x, origin.y + knob.y);
    return false;
}

// A tap on a shown button once it has stood still under the finger for a moment (a panel
// still scaling in moves it; one fading out takes no presses).
bool Bot::Press(Scene& s, const std::string& name) {
    if (tapFrames >= 0) {
        if (++tapFrames >= 2) {
            Input::QueuePointerUp(0);
            tapFrames = -1;
            return true;
        }
        return false;
    }
    GameObject* go = s.Find(name);
    Button* b = go ? go->GetComponent<Button>() : nullptr;
    RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!shown(go) || !b || !rt || !b->IsInteractable()) {
        pageSteady = 0;
        return false;
    }
    UISystem& ui = s.system<UISystem>();
    ui.Layout();
    UIRect r = rt->screenRect();
    Vector2 at = r.center();
    static Vector2 last;
    if (ui.ButtonAt(at) != b || (at - last).magnitude() > 0.5f) {
        last = at;
        pageSteady = 0;
        return false;
    }
    if (++pageSteady < 12) return false;
    pageSteady = 0;
    Input::QueuePointerDown(0, at.x, at.y);
    Log("tap " + name);
    tapFrames = 0;
    return false;
}

std::vector<Action> Bot::Candidates(Scene& s) {
    std::vector<Action> out;
    if (policy == "none") return out;
    const double coins = PlayerPrefs::GetFloat("coins");
    const int citizens = PlayerPrefs::GetInt("citizens");
    const struct {
        const char* id;
        const char* button;
    } ups[] = {{"hp", "UpgradeHp"}, {"attack", "UpgradeAttack"}, {"offline", "UpgradeOffline"}};
    std::vector<Action> upgrades, buildings;
    for (const auto& u : ups) {
        Action a{Kind::Upgrade, "", u.button, u.id, (double)PlayerPrefs::GetInt(std::string(u.id) + "price"), 0};
        upgrades.push_back(a);
    }
    // The plots in the order of their numbers: the first for sale, the first built one.
    std::vector<House*> plots = s.FindObjectsOfType<House>();
    std::sort(plots.begin(), plots.end(), [](House* a, House* b) { return a->id < b->id; });
    for (int level : {0, 1})
        for (House* h : plots) {
            if (PlayerPrefs::GetInt("house" + std::to_string(h->id)) != level) continue;
            const bool build = level == 0;
            if (citizens < PlayerPrefs::GetInt(build ? "housePriceC" : "housePriceC2")) break;
            buildings.push_back({build ? Kind::House : Kind::HouseUpgrade, h->gameObject()->name,
                                 build ? "BuildHouse" : "UpgradeHouse", build ? "houses" : "houses2",
                                 (double)PlayerPrefs::GetInt(build ? "housePrice" : "housePrice2"), 0});
            break;
        }
    for (Construction* c : s.FindObjectsOfType<Construction>())
        if (!c->built())
            buildings.push_back(
                {Kind::Construction, c->gameObject()->name, "BuyConstruction", c->key(), (double)c->price, 0});
    double cheapestBuilding = 1e18;
    for (const Action& a : buildings) cheapestBuilding = std::min(cheapestBuilding, a.price);
    for (const Action& a : buildings)
        if (a.price <= coins) out.push_back(a);
    for (const Action& a : upgrades) {
        if (a.price > coins) continue;
        if (policy == "builder" && coins - a.price < cheapestBuilding && cheapestBuilding < 1e18) continue;
        out.push_back(a);
    }
    auto blockedAct = [&](const Action& a) {
        return std::find(blocked.begin(), blocked.end(), a.station + "/" + a.button) != blocked.end();
    };
    out.erase(std::remove_if(out.begin(), out.end(), blockedAct), out.end());
    const bool buildersFirst = policy == "builder";
    std::stable_sort(out.begin(), out.end(), [&](const Action& a, const Action& b) {
        if (buildersFirst && (a.kind == Kind::Upgrade) != (b.kind == Kind::Upgrade)) return b.kind == Kind::Upgrade;
        return a.price < b.price;
    });
    return out;
}

bool Bot::Plan(Scene& s) {
    // The missions board, once it stands: walk there once a visit and claim what it offers.
    if (!boardVisited && PlayerPrefs::GetInt("missionscons") == 1 && s.Find("Construction_missions")) {
        boardVisited = true;
        act = Action{Kind::Claim, "Construction_missions", "", "", 0, 0};
        StartWalk(s, act.station, {});
        return true;
    }
    std::vector<Action> c = Candidates(s);
    if (c.empty()) return false;
    act = c.front();
    act.before = PlayerPrefs::GetInt(act.key);
    StartWalk(s, act.station, {0, 0});
    return true;
}

void Bot::Visit(Scene& s) {
    ++phaseFrames;
    switch (phase) {
        case Phase::Arrive:
            if (phaseFrames < 40) return;
            Go(Phase::Collect);
            return;
        case Phase::Collect: {
            // The earnings page counts up for a second; collect what it settles on.
            OfflineEarnings* oe = s.FindObjectOfType<OfflineEarnings>();
            GameObject* page = oe ? oe->offlineBonusPage.get() : nullptr;
            if (!shown(page) || !oe->offlineBonusText) {
                Go(Phase::Plan);
                return;
            }
            const std::string text = oe->offlineBonusText->text;
            if (text != lastPageText || phaseFrames < 70) {
                lastPageText = text;
                return;
            }
            pageAmount = std::atof(text.c_str());
            const float before = PlayerPrefs::GetFloat("coins");
            if (Press(s, "CollectOffline")) {
                act = Action{Kind::Claim, "", "CollectOffline", "", pageAmount, 0};
                act.before = (int)before;
                Go(Phase::Check);
            }
            if (phaseFrames > 600) Go(Phase::Plan);  // a page that never takes the press
            return;
        }
        case Phase::Plan:
            if (!Plan(s)) {
                act = Action{Kind::Portal, "Portal", "", "", 0, 0};
                leaving = true;
                walkTries = 0;
                StartWalk(s, "Portal", {});
            }
            return;
        case Phase::Walk:
            if (!StepWalk(s)) return;
            if (act.kind == Kind::Portal) {
                // Held up on the way: set out again (from where the walker stands).
                if (walkFailed && ++walkTries < 5) {
                    StartWalk(s, "Portal", {});
                    return;
                }
                Go(Phase::Done);
                return;
            }
            if (walkFailed) {
                blocked.push_back(act.station + "/" + act.button);
                ++ledger.refused;
                Go(Phase::Plan);
                return;
            }
            Go(Phase::Press);
            return;
        case Phase::Press: {
            if (act.kind == Kind::Claim) {
                // Each claimable row in turn, its reward read off the row before the press.
                if (tapFrames < 0) {
                    Mission* row = nullptr;
                    for (Mission* m : s.FindObjectsOfType<Mission>())
                        if (m->buttonReward && shown(m->buttonReward.get()) && m->rewardTxt) row = m;
                    if (!row) {
                        if (phaseFrames > 90) Go(Phase::Plan);
                        return;
                    }
                    act.button = row->buttonReward->name;
                    act.key = "missions" + std::to_string(row->id);
                    act.price = std::atof(row->rewardTxt->text.c_str());
                    act.before = PlayerPrefs::GetInt(act.key);
                }
                if (Press(s, act.button)) Go(Phase::Check);
                if (phaseFrames > 300) Go(Phase::Plan);
                return;
            }
            if (Press(s, act.button)) Go(Phase::Check);
            if (phaseFrames > 300) {
                blocked.push_back(act.station + "/" + act.button);
                ++ledger.refused;
                Go(Phase::Plan);
            }
            return;
        }
        case Phase::Check: {
            if (phaseFrames < 30) return;
            if (act.button == "CollectOffline") {
                const bool paid = PlayerPrefs::GetFloat("coins") > (float)act.before || act.price == 0;
                if (paid)
                    ledger.offline += act.price;
                else
                    ++ledger.refused;
                Go(Phase::Plan);
                return;
            }
            const bool took = PlayerPrefs::GetInt(act.key) != act.before;
            if (!took) {
                blocked.push_back(act.station + "/" + act.button);
                ++ledger.refused;
            } else if (act.kind == Kind::Claim) {
                ledger.missions += act.price;
                ++ledger.claims;
                Go(Phase::Press);  // the next row, if any
                return;
            } else {
                ++ledger.purchases;
                (act.kind == Kind::Upgrade        ? ledger.upgrades
                 : act.kind == Kind::Construction ? ledger.constructions
                                                  : ledger.houses) += act.price;
            }
            Go(Phase::Plan);
            return;
        }
        case Phase::Done:
            return;
    }
}

void Bot::Tick() {
    Scene* s = SceneManager::active();
    const bool city = s && s->name() == "MENUCITY" && s->FindObjectOfType<PlayerCity>();
    if (!city) {
        if (inCity && fingerDown) Input::QueuePointerUp(0);
        inCity = false;
        fingerDown = false;
        tapFrames = -1;
        return;
    }
    if (!inCity) {
        inCity = true;
        ++visits;
        ledger = CityLedger{};
        leaving = false;
        blocked.clear();
        boardVisited = false;
        lastPageText.clear();
        pageSteady = 0;
        tapFrames = -1;
        fingerDown = false;
        Go(Phase::Arrive);
    }
    Visit(*s);
}

}  // namespace

bool CityBot::KnownPolicy(const std::string& name) {
    return std::find(std::begin(kPolicies), std::end(kPolicies), name) != std::end(kPolicies);
}

std::string CityBot::PolicyList() { return "cheapest (the default), builder, none"; }

void CityBot::SetEnabled(bool on, const std::string& policy) {
    Bot& b = bot();
    if (!b.hooked) {
        b.hooked = true;
        const char* tr = std::getenv("GIANTFALL_BOT_TRACE");
        b.trace = tr && *tr && *tr != '0';
        Engine::AddFrameBeginHook([] {
            if (bot().enabled) bot().Tick();
        });
    }
    if (!policy.empty()) b.policy = policy;
    if (b.enabled && !on && b.fingerDown) Input::QueuePointerUp(0);
    b.enabled = on;
}

const CityLedger& CityBot::ledger() { return bot().ledger; }
int CityBot::visits() { return bot().visits; }
bool CityBot::leaving() { return bot().leaving; }

#pragma once
// The town's bot: walks the city character with the virtual joystick (a finger held down on
// a free spot of the screen and leaned towards the goal), presses the stations' buttons with
// taps, and spends by a stated policy:
//   cheapest  (default) the cheapest thing the wallet and the citizens allow, again and
//             again: upgrades, a house, a house's upgrade, a construction
//   builder   houses, house upgrades and constructions first; an upgrade only with what is
//             left above the price of the next building the citizens allow
//   none      buys nothing (collects only): what the levels and the town pay on their own
// Every visit it first collects the earnings page, then claims the missions it can (once
// the missions board stands), spends, and walks into the portal. Like the level bot it reads
// the screen (panels, boards, the saved numbers the boards show) and acts only through
// Input's event queue.
#include <string>

// One visit's money, as the pages and boards showed it when the bot pressed.
struct CityLedger {
    double offline = 0;                                  // the earnings page's amount, collected
    double missions = 0;                                 // the claimed rows' rewards
    double houses = 0, upgrades = 0, constructions = 0;  // prices paid, by kind
    int claims = 0, purchases = 0;
    int refused = 0;  // presses that changed nothing (the action is skipped for the visit)
};

class CityBot {
public:
    static bool KnownPolicy(const std::string& name);
    static std::string PolicyList();  // for --help
    static void SetEnabled(bool on, const std::string& policy = "");
    // The visit under way (or the last one): reset each time the town opens.
    static const CityLedger& ledger();
    static int visits();
    // The walk into the portal has begun: the visit's spending is over.
    static bool leaving();
};

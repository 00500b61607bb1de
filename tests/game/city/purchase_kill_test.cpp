// A purchase is all or nothing for the player: a child process buys from every seller of
// the town (house builds and upgrades, the three stats, constructions) on a store on disk
// and is killed with SIGKILL at a random moment; the store it leaves must be exactly the
// state after some whole number of purchases, never coins spent with nothing built or a
// plot built with its prices not raised.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/city/sellers_rig.h"

using namespace sellerrig;

namespace {

constexpr int kPlots = 13;
constexpr float kStartCoins = 100000;

// What the child buys, in order: every seller of the town, each purchase one press.
enum Kind { BuildHouse, UpgradeHouse, Stat, Building };
struct Purchase {
    Kind kind;
    int index;         // the plot or the construction
    const char* stat;  // for Stat
};
std::vector<Purchase> Plan() {
    const char* stats[] = {"hp", "attack", "offline"};
    std::vector<Purchase> p;
    for (int i = 0; i < kPlots; ++i) {
        p.push_back({BuildHouse, i, nullptr});
        p.push_back({Stat, 0, stats[i % 3]});
        if (i % 2 == 1) p.push_back({UpgradeHouse, i - 1, nullptr});
        if (i == 4 || i == 9) p.push_back({Building, i == 4 ? 0 : 1, nullptr});
    }
    return p;
}
const std::vector<int> kStationPrices = {500, 300};  // "offline", "missions"

// The store as the child starts it, and after each purchase by the sellers' rules:
// builds +50 coins and citizens 1 -> 5, +5 below 50, +10 from 50; upgrades +50 and +10;
// "hp" +1 at price x 1.5, "attack" +10 at price + 50, "offline" x 1.3 at price x 1.4 (cut
// to whole numbers in single precision); a construction costs its price once.
struct Store {
    float coins = kStartCoins;
    std::map<std::string, int> ints;
};
Store Start() {
    Store s;
    s.ints = {{"citizens", 1000},    {"housePrice", 50}, {"housePriceC", 1},   {"housePrice2", 100},
              {"housePriceC2", 50},  {"houses", 0},      {"houses2", 0},       {"hp", 3},
              {"hpprice", 100},      {"attack", 10},     {"attackprice", 100}, {"offline", 10},
              {"offlineprice", 100}, {"offlinecons", 0}, {"missionscons", 0}};
    for (int id = 1; id <= kPlots; ++id) s.ints["house" + std::to_string(id)] = 0;
    return s;
}
int cut(int v, float f) { return (int)((float)v * f); }
Store After(int k) {
    Store s = Start();
    std::vector<Purchase> plan = Plan();
    for (int n = 0; n < k; ++n) {
        const Purchase& p = plan[(size_t)n];
        auto& i = s.ints;
        if (p.kind == BuildHouse) {
            s.coins -= (float)i["housePrice"];
            i["housePrice"] += 50;
            int& c = i["housePriceC"];
            c = c == 1 ? 5 : c + (c < 50 ? 5 : 10);
            i["houses"] += 1;
            i["house" + std::to_string(p.index + 1)] = 1;
        } else if (p.kind == UpgradeHouse) {
            s.coins -= (float)i["housePrice2"];
            i["housePrice2"] += 50;
            i["housePriceC2"] += 10;
            i["houses2"] += 1;
            i["house" + std::to_string(p.index + 1)] = 2;
        } else if (p.kind == Stat) {
            const std::string id = p.stat;
            int& price = i[id + "price"];
            s.coins -= (float)price;
            if (id == "hp") i[id] += 1, price = cut(price, 1.5f);
            if (id == "attack") i[id] += 10, price += 50;
            if (id == "offline") i[id] = cut(i[id], 1.3f), price = cut(price, 1.4f);
        } else {
            s.coins -= (float)kStationPrices[(size_t)p.index];
            i[p.index == 0 ? "offlinecons" : "missionscons"] = 1;
        }
    }
    return s;
}
Store Read() {
    Store s = Start();
    s.coins = PlayerPrefs::GetFloat("coins", -1);
    for (auto& [key, v] : s.ints) v = PlayerPrefs::GetInt(key, -1);
    return s;
}
bool operator==(const Store& a, const Store& b) { return a.coins == b.coins && a.ints == b.ints; }
std::string Describe(const Store& s) {
    std::string out = "coins " + std::to_string(s.coins);
    for (auto& [k, v] : s.ints) out += " " + k + " " + std::to_string(v);
    return out;
}

// The child: a city on the store in `dir`, then the plan, one press per purchase, as fast
// as it can, telling the parent after each.
[[noreturn]] void buyEverything(const std::string& dir, int readyFd) {
    Engine::Reset();
    if (!PlayerPrefs::Open(dir)) _exit(3);
    PlayerPrefs::SetInt("firstLaunch", 1);  // the store is set up below, key by key
    Store s = Start();
    PlayerPrefs::SetFloat("coins", s.coins);
    for (auto& [key, v] : s.ints) PlayerPrefs::SetInt(key, v);
    City C = Build(kPlots, kStationPrices);
    frames(1);
    char ok = 'r';
    if (write(readyFd, &ok, 1) != 1) _exit(4);
    for (const Purchase& p : Plan()) {
        if (p.kind == BuildHouse || p.kind == UpgradeHouse) {
            C.houses->houseCur = C.plots[(size_t)p.index].house;
            C.houses->UpdateColor();
            if (p.kind == BuildHouse)
                C.houses->BuildHouse();
            else
                C.houses->UpgradeHouse();
        } else if (p.kind == Stat) {
            Upgrade* u = C.upgrade(p.stat);
            u->UpdateColor();
            u->BuyUpgrade();
        } else {
            C.constructions->consCur = C.stations[(size_t)p.index];
            C.constructions->UpdateColor();
            C.constructions->BuyUpgrade();
        }
        char done = 'p';
        if (write(readyFd, &done, 1) != 1) _exit(4);
    }
    _exit(0);
}

}  // namespace

// The parent follows the child's purchases through a pipe and kills it at a random moment
// within a purchase's length after a random one of them, so that the kills land inside
// purchases whatever the machine's speed and load.
TEST(PurchaseKill, KilledAtAnyMomentTheStoreHoldsWholePurchasesOnly) {
    std::mt19937 rng(18);
    const int total = (int)Plan().size();
    int killed = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/gf-kill-XXXXXX";
        std::string dir = mkdtemp(tmpl.data());
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            buyEverything(dir, fds[1]);
        }
        close(fds[1]);
        char got = 0;
        ASSERT_EQ(read(fds[0], &got, 1), 1);  // the city is up
        const int after = std::uniform_int_distribution<int>(1, total - 2)(rng);
        auto first = std::chrono::steady_clock::now();
        for (int i = 0; i < after; ++i) ASSERT_EQ(read(fds[0], &got, 1), 1);
        double period =
            (double)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - first)
                .count() /
            after;
        std::this_thread::sleep_for(
            std::chrono::microseconds((long long)std::uniform_real_distribution<double>(0, period)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        if (WIFSIGNALED(status)) ++killed;

        Engine::Reset();
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        const Store stored = Read();
        int whole = -1;
        for (int k = after; k <= total && whole < 0; ++k)
            if (stored == After(k)) whole = k;
        EXPECT_GE(whole, after) << "the store is not the state after a whole number of purchases (at least " << after
                                << " reported done):\n"
                                << Describe(stored) << "\nafter " << after << ":\n"
                                << Describe(After(after));
        PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
    }
    EXPECT_GT(killed, 0) << "the child is killed before it is done";
    Engine::Reset();
    PlayerPrefs::OpenInMemory();
}

// A purchase is all or nothing for the player: a child process buys house after house on a
// store on disk and is killed with SIGKILL at a random moment; the store it leaves must be
// exactly the state after some whole number of purchases, never coins spent with nothing
// built or a plot built with its prices not raised.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/game/city/sellers_rig.h"

using namespace sellerrig;

namespace {

constexpr int kPlots = 13;
constexpr float kStartCoins = 100000;

// The child: a city on the store in `dir`, then one paid build per plot, as fast as it can.
[[noreturn]] void buyHouses(const std::string& dir, int readyFd) {
    Engine::Reset();
    if (!PlayerPrefs::Open(dir)) _exit(3);
    PlayerPrefs::SetInt("firstLaunch", 1);  // the store is set up below, key by key
    PlayerPrefs::SetFloat("coins", kStartCoins);
    PlayerPrefs::SetInt("citizens", 1000);
    PlayerPrefs::SetInt("housePrice", 50);
    PlayerPrefs::SetInt("housePriceC", 1);
    PlayerPrefs::SetInt("houses", 0);
    City C = Build(kPlots, {});
    frames(1);
    char ok = 'r';
    if (write(readyFd, &ok, 1) != 1) _exit(4);
    for (int i = 0; i < kPlots; ++i) {
        C.houses->houseCur = C.plots[(size_t)i].house;
        C.houses->UpdateColor();
        C.houses->BuildHouse();
        char done = 'p';
        if (write(readyFd, &done, 1) != 1) _exit(4);
    }
    _exit(0);
}

// The state after k builds, from the price rules: coins 50, 100, 150 ... and citizens
// 1, 5, 10 ... 45, 50, 60 ...
struct After {
    float coins;
    int price, citizens;
};
After afterBuilds(int k) {
    After a{kStartCoins, 50, 1};
    for (int i = 0; i < k; ++i) {
        a.coins -= (float)a.price;
        a.price += 50;
        a.citizens = a.citizens == 1 ? 5 : a.citizens + (a.citizens < 50 ? 5 : 10);
    }
    return a;
}

}  // namespace

// The parent follows the child's purchases through a pipe and kills it at a random moment
// within a purchase's length after a random one of them, so that the kills land inside
// purchases whatever the machine's speed and load.
TEST(PurchaseKill, KilledAtAnyMomentTheStoreHoldsWholePurchasesOnly) {
    std::mt19937 rng(18);
    int cut = 0;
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
            buyHouses(dir, fds[1]);
        }
        close(fds[1]);
        char got = 0;
        ASSERT_EQ(read(fds[0], &got, 1), 1);  // the city is up
        const int after = std::uniform_int_distribution<int>(1, kPlots - 2)(rng);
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
        if (WIFSIGNALED(status)) ++cut;

        Engine::Reset();
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        int k = PlayerPrefs::GetInt("houses", -1);
        ASSERT_GE(k, after) << "purchases reported done are kept";
        ASSERT_LE(k, kPlots);
        After want = afterBuilds(k);
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), want.coins) << k << " houses";
        EXPECT_EQ(PlayerPrefs::GetInt("housePrice"), want.price) << k << " houses";
        EXPECT_EQ(PlayerPrefs::GetInt("housePriceC"), want.citizens) << k << " houses";
        for (int id = 1; id <= kPlots; ++id)
            EXPECT_EQ(PlayerPrefs::GetInt("house" + std::to_string(id)), id <= k ? 1 : 0) << k << " houses";
        PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
    }
    EXPECT_GT(cut, 0) << "the child is killed before it is done";
    Engine::Reset();
    PlayerPrefs::OpenInMemory();
}

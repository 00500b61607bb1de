// Drives the real executable through its console, as scripted checks and the bot do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct ConsoleRun {
    std::vector<std::string> lines;
    int rc = -1;
};

// Runs giantfall headless with the commands on stdin; returns its stdout lines.
ConsoleRun console(const fs::path& saveDir, const std::vector<std::string>& commands, const std::string& extra = "") {
    fs::path in = saveDir.parent_path() / (saveDir.filename().string() + ".in");
    {
        std::ofstream f(in);
        for (auto& c : commands) f << c << "\n";
    }
    std::string cmd = std::string(GF_BINARY_DIR) + "/giantfall --headless --console --save-dir '" + saveDir.string() +
                      "' " + extra + " < '" + in.string() + "' 2>/dev/null";
    ConsoleRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::string all;
    while (fgets(buf, sizeof buf, p)) all += buf;
    r.rc = pclose(p);
    std::istringstream ss(all);
    std::string line;
    while (std::getline(ss, line)) r.lines.push_back(line);
    return r;
}

fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("gf_console_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    return d;
}
}  // namespace

TEST(Console, EveryCommandAnswersOneLine) {
    fs::path d = freshDir("lines");
    ConsoleRun r =
        console(d, {"scene", "prefs int level", "prefs set int level 4", "prefs int level", "prefs set float coins 2.5",
                    "prefs float coins", "bogus", "step x", "call Nope.Op", "exists Launch", "step 1", "time",
                    "prefs set int level 1.5", "load NOWHERE", "quit", "scene"});
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.lines.size(), 15u);     // nothing after quit
    EXPECT_EQ(r.lines[0], "Untitled");  // no frame has run: no scene yet
    EXPECT_EQ(r.lines[1], "1");         // a fresh save is set up at start-up, before any scene
    EXPECT_EQ(r.lines[2], "ok");
    EXPECT_EQ(r.lines[3], "4");
    EXPECT_EQ(r.lines[5], "2.5");
    for (int i : {6, 7, 8, 12, 13}) EXPECT_EQ(r.lines[i].rfind("error: ", 0), 0u) << r.lines[i];
    EXPECT_EQ(r.lines[9], "false");
    EXPECT_EQ(r.lines[11], "scale 1 frame 1");
    EXPECT_EQ(r.lines[14], "ok");
}

TEST(Console, FirstStartGoesToTheCityAndInitialisesOnce) {
    fs::path d = freshDir("first");
    // A balance left as an integer by an earlier version, before anything ran.
    ConsoleRun a =
        console(d, {"prefs set int coins 120", "step 3", "scene", "prefs int firstLaunch", "prefs float coins",
                    "prefs int coins", "prefs int level", "prefs int missions3", "prefs int hpprice"});
    ASSERT_EQ(a.lines.size(), 9u);
    EXPECT_EQ(a.lines[2], "MENUCITY");
    EXPECT_EQ(a.lines[3], "1");
    EXPECT_EQ(a.lines[4], "120");
    EXPECT_EQ(a.lines[5], "0");
    EXPECT_EQ(a.lines[6], "1");
    EXPECT_EQ(a.lines[7], "1");
    EXPECT_EQ(a.lines[8], "100");
    // A second start with progress made in between changes nothing of it.
    ConsoleRun b = console(
        d, {"prefs set int level 7", "step 3", "scene", "prefs float coins", "prefs int coins", "prefs int level"});
    ASSERT_EQ(b.lines.size(), 6u);
    EXPECT_EQ(b.lines[2], "MENUCITY");
    EXPECT_EQ(b.lines[3], "120");
    EXPECT_EQ(b.lines[4], "0");
    EXPECT_EQ(b.lines[5], "7");
    fs::remove_all(d);
}

// A day away with a house: the phone's clock moves on while the app is in the background,
// and the return pays 100 for the house plus 24 hours of the "offline" stat (10 a new game).
TEST(Console, ADayAwayIsPaidOnceOnReturnAndBringsACitizen) {
    fs::path d = freshDir("offline");
    const std::vector<std::string> script = {
        // The save is set up at start-up with the real date: a first return at a set time
        // lines the stored date up (nothing earns yet, so no page).
        "step 3", "scene", "clock set 2026-03-14 10:00", "app pause", "app resume", "step 2",
        // The player builds a house (50 coins, 1 citizen needed).
        "prefs set float coins 60", "prefs set int citizens 1", "call Citizens.Populate", "walk House1", "step 40",
        "press BuildHouse", "step 30", "prefs int houses", "walk 0 0",
        // A day later, in the background and back.
        "clock set 2026-03-15 10:00", "app pause", "app resume", "step 70",
        "text OfflineCanvas/OfflineLayer/OfflinePage/CoinsRow/Amount",
        "text OfflineCanvas/OfflineLayer/OfflinePage/CitizensRow/Amount", "exists Citizen00", "exists Citizen01",
        "press CollectOffline", "press CollectOffline", "step 30", "prefs float coins", "prefs int citizens",
        "prefs int days", "exists Citizen01", "exists Citizen02", "pos Citizen01", "step 120", "pos Citizen01",
        "clock set 2026-02-30 10:00", "clock set tomorrow", "app sleep", "clock"};
    ConsoleRun r = console(d, script);
    ASSERT_EQ(r.lines.size(), script.size());
    auto at = [&](size_t i) { return i < r.lines.size() ? r.lines[i] : std::string(); };
    auto find = [&](const std::string& command, size_t from = 0) {
        for (size_t i = from; i < script.size(); ++i)
            if (script[i] == command) return i;
        return script.size();
    };
    EXPECT_EQ(at(1), "MENUCITY");
    for (size_t i = 2; i < find("prefs int houses"); ++i) EXPECT_EQ(at(i), "ok") << script[i];
    EXPECT_EQ(at(find("prefs int houses")), "1");
    size_t coinsShown = find("text OfflineCanvas/OfflineLayer/OfflinePage/CoinsRow/Amount");
    EXPECT_EQ(at(coinsShown), "340") << "100 for the house and 24 x 10 for the hours";
    EXPECT_EQ(at(coinsShown + 1), "1");
    EXPECT_EQ(at(coinsShown + 2), "true") << "the citizen the house needed walks already";
    EXPECT_EQ(at(coinsShown + 3), "false");
    size_t press = find("press CollectOffline");
    EXPECT_EQ(at(press), "ok");
    EXPECT_EQ(at(find("prefs float coins")), "350") << "10 left after the house, 340 paid once: " << at(press + 1);
    EXPECT_EQ(at(find("prefs int citizens")), "2");
    EXPECT_EQ(at(find("prefs int days")), "3");
    size_t walks = find("exists Citizen01", press);
    EXPECT_EQ(at(walks), "true") << "one more citizen walks the streets";
    EXPECT_EQ(at(walks + 1), "false");
    EXPECT_NE(at(walks + 2), at(walks + 4)) << "and walks";
    size_t bad = find("clock set 2026-02-30 10:00");
    for (size_t i = bad; i < bad + 3; ++i) EXPECT_EQ(at(i).rfind("error: ", 0), 0u) << at(i);
    EXPECT_EQ(at(bad + 3).rfind("2026-03-15 10:0", 0), 0u) << at(bad + 3);
    fs::remove_all(d);
}

// A write the store cannot make is answered as an error, never "ok": here a stray folder
// sits where SQLite keeps its write-ahead log, so the store can be read but not written.
TEST(Console, WriteThatCannotBeSavedAnswersNotSaved) {
    fs::path d = freshDir("notsaved");
    ConsoleRun a = console(d, {"prefs set int level 5"});
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0], "ok");
    fs::create_directories(d / "prefs.db-wal");
    ConsoleRun b = console(d, {"prefs int level", "prefs set int level 6", "prefs int level"});
    ASSERT_EQ(b.lines.size(), 3u);
    EXPECT_EQ(b.lines[0], "5");  // the save is read as it is, not moved aside
    EXPECT_EQ(b.lines[1].rfind("error: not saved: ", 0), 0u) << b.lines[1];
    EXPECT_EQ(b.lines[2], "6");  // the game plays on with the value
    // Once the stray folder is gone, the write that waited lands at the next start.
    fs::remove_all(d / "prefs.db-wal");
    ConsoleRun c = console(d, {"prefs int level"});
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0], "6");
    fs::remove_all(d);
}

TEST(Console, SecondCopyOnTheSameSaveIsRefusedAndNamesTheFirst) {
    fs::path d = freshDir("twice");
    fs::create_directories(d);
    std::string first =
        std::string(GF_BINARY_DIR) + "/giantfall --headless --console --save-dir '" + d.string() + "' >/dev/null 2>&1";
    FILE* running = popen(first.c_str(), "w");  // waits on its console until we close it
    ASSERT_NE(running, nullptr);
    std::string holder;
    for (int i = 0; i < 500 && holder.empty(); ++i) {
        std::ifstream f(d / "prefs.lock");
        std::getline(f, holder);
        if (holder.empty()) usleep(10000);
    }
    ASSERT_FALSE(holder.empty());
    std::string second =
        std::string(GF_BINARY_DIR) + "/giantfall --headless --console --save-dir '" + d.string() + "' < /dev/null 2>&1";
    FILE* p = popen(second.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int rc = pclose(p);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("in use by process " + holder), std::string::npos) << out;
    fputs("quit\n", running);
    EXPECT_EQ(pclose(running), 0);
    fs::remove_all(d);
}

// Numbers too large for what they are used as are refused at once, whatever the command.
TEST(Console, NumbersOutOfRangeAreRefusedAtOnce) {
    fs::path d = freshDir("range");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"step 99999999999999999999999", "error: 99999999999999999999999 is out of range"},
        {"step 9223372036854775807", "error: 9223372036854775807 is out of range"},
        {"step -1", "error: -1 is out of range"},
        {"prefs set int level 2147483648", "error: 2147483648 is out of range"},
        {"prefs set float coins 1e39", "error: 1e39 is out of range"},
        {"tap 1e39 5", "error: 1e39 is out of range"},
        {"call GameManager.Win 99999999999", "error: 99999999999 is out of range"},
        {"prefs set int level -2147483648", "ok"},
        {"prefs set float coins 3.4e38", "ok"},
        {"step 2", "ok"},
    };
    std::vector<std::string> commands;
    for (auto& c : cases) commands.push_back(c.first);
    ConsoleRun r = console(d, commands);
    ASSERT_EQ(r.lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r.lines[i], cases[i].second) << cases[i].first;
    fs::remove_all(d);
}

// A first visit of the town spent as a player would: the first house with 60 coins and one
// citizen, then the offline-earnings building. Each command with the reply it must get
// (">0.9" and "<0.1" for a panel's blend).
TEST(Console, CityVisitBuildsTheFirstHouseAndTheOfflineBuilding) {
    fs::path d = freshDir("spend");
    const std::vector<std::pair<std::string, std::string>> script = {
        {"step 3", "ok"},  // into the town, the first launch done
        {"prefs set float coins 60", "ok"},
        {"prefs set int citizens 1", "ok"},
        {"exists Stations/Houses/House1/Look/Construction", "true"},
        {"walk House1", "ok"},
        {"step 40", "ok"},  // the build panel blends in
        {"press BuildHouse", "ok"},
        {"exists Stations/Houses/House1/Look/Build", "true"},
        {"exists Stations/Houses/House1/Look/Construction", "false"},
        {"prefs int house1", "1"},
        {"prefs int housePrice", "100"},
        {"prefs int housePriceC", "5"},
        {"prefs float coins", "10"},
        {"get CityUI.house", "false"},   // the build closes its panel
        {"get CityUI.houseB", "false"},  // and the hub has not looked again yet
        {"step 1", "ok"},                // the next physics step
        {"get CityUI.houseB", "true"},
        {"step 40", "ok"},
        {"panel houseBAnim", ">0.9"},
        {"text CityCanvas/TopBar/Coins/CoinsTxt", "10"},
        {"prefs set float coins 520", "ok"},
        {"walk Construction_offline", "ok"},
        {"step 40", "ok"},
        {"panel constructionAnim", ">0.9"},
        {"press BuyConstruction", "ok"},
        {"prefs int offlinecons", "1"},
        {"prefs float coins", "20"},
        {"get CityUI.construction", "false"},
        {"get CityUI.offline", "false"},
        {"step 1", "ok"},
        {"get CityUI.offline", "true"},
        {"step 40", "ok"},
        {"panel offlineAnim", ">0.9"},
        {"panel constructionAnim", "<0.1"},
        {"exists Stations/Construction_offline/Look/Build/Offline_02", "true"},
    };
    std::vector<std::string> commands;
    for (auto& [cmd, want] : script) commands.push_back(cmd);
    ConsoleRun r = console(d, commands);
    ASSERT_EQ(r.lines.size(), script.size());
    for (size_t i = 0; i < script.size(); ++i) {
        const std::string& want = script[i].second;
        const std::string& got = r.lines[i];
        if (want == ">0.9" || want == "<0.1") {
            char* end = nullptr;
            float v = std::strtof(got.c_str(), &end);
            EXPECT_TRUE(end != got.c_str() && (want == ">0.9" ? v > 0.9f : v < 0.1f)) << script[i].first << ": " << got;
        } else {
            EXPECT_EQ(got, want) << script[i].first;
        }
    }
    fs::remove_all(d);
}

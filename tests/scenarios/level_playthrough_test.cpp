// A level played through the real executable's console: the first tap, the run to the end
// volume and the win screen, the fall into the chasm and the fail screen, a coin payment.
// The runs play level 6, the one level won by reaching its end volume rather than by kills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::vector<std::string> play(const std::string& name, const std::vector<std::string>& commands) {
    fs::path dir = fs::temp_directory_path() / ("gf_level_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path in = dir.string() + ".in";
    {
        std::ofstream f(in);
        for (auto& c : commands) f << c << "\n";
    }
    std::string cmd = std::string(GF_BINARY_DIR) + "/giantfall --headless --console --save-dir '" + dir.string() +
                      "' < '" + in.string() + "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[4096];
    std::string all;
    while (fgets(buf, sizeof buf, p)) all += buf;
    pclose(p);
    std::istringstream ss(all);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    fs::remove_all(dir);
    fs::remove(in);
    return lines;
}

// Replies to the commands marked with a leading "?" (the others must answer "ok").
struct Script {
    std::vector<std::string> commands;
    std::vector<size_t> asked;
    Script& operator<<(const std::string& c) {
        if (!c.empty() && c[0] == '?') {
            asked.push_back(commands.size());
            commands.push_back(c.substr(1));
        } else {
            commands.push_back(c);
        }
        return *this;
    }
    std::vector<std::string> run(const std::string& name) {
        std::vector<std::string> lines = play(name, commands);
        std::vector<std::string> answers;
        EXPECT_EQ(lines.size(), commands.size()) << name;
        size_t next = 0;
        for (size_t i = 0; i < lines.size() && i < commands.size(); ++i) {
            if (next < asked.size() && asked[next] == i) {
                answers.push_back(lines[i]);
                ++next;
            } else {
                EXPECT_EQ(lines[i], "ok") << name << ": " << commands[i];
            }
        }
        return answers;
    }
};
}  // namespace

// The colonnade column of a level's first chasm nearest the running line (x = 0).
static std::string nearestColumn(int level) {
    char file[64];
    std::snprintf(file, sizeof file, "%s/content/levels/%02d.json", GF_SOURCE_DIR, level);
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    std::string best;
    float bestX = 1e9f;
    for (auto& c : doc["children"]) {
        const std::string name = c.value("name", "");
        if (name.rfind("Column", 0) != 0) continue;
        float x = c["transform"]["position"][0].get<float>();
        if (std::fabs(x) < bestX) {
            bestX = std::fabs(x);
            best = name;
        }
    }
    return best;
}

TEST(LevelPlaythrough, RunToTheEndWinsAndNextPlaysTheFollowingLevel) {
    Script s;
    s << "prefs set int level 6"
      << "load GAME"
      << "step 5"
      << "?press Next"
      << "?exists MenuUI"
      << "?get GameManager.play";
    s << "tap 360 640"
      << "step 2"
      << "?get GameManager.play";
    // Off the end of the deck, just short of the chasm: a quick tap on the column of the
    // colonnade beyond it nearest the running line, and the rope carries the hero over.
    s << "step 808"
      << "tapon " + nearestColumn(6) << "step 2"
      << "?get Grapple_Base.IsHooked";
    s << "step 1500"
      << "?get GameManager.end"
      << "?exists WinUI"
      << "?exists FailUI"
      << "?text CompleteTxt"
      << "?text NextLevelTxt"
      << "?pos Player";
    s << "press Next"
      << "step 2"
      << "?prefs int level"
      << "?scene"
      << "step 30"
      << "?text LvlC"
      << "?get GameManager.end"
      << "?exists WinUI"
      << "quit";
    std::vector<std::string> a = s.run("win");
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a[0], "error: Next is hidden");
    EXPECT_EQ(a[1], "false");  // past the first three levels, no start overlay
    EXPECT_EQ(a[2], "false");
    EXPECT_EQ(a[3], "true");
    EXPECT_EQ(a[4], "true") << "the tap before the chasm hooks a column";
    EXPECT_EQ(a[5], "true");
    EXPECT_EQ(a[6], "true");
    EXPECT_EQ(a[7], "false");
    EXPECT_EQ(a[8], "LEVEL 6 COMPLETE");
    EXPECT_EQ(a[9], "LEVEL 7");
    float x, y, z;
    ASSERT_EQ(std::sscanf(a[10].c_str(), "%f %f %f", &x, &y, &z), 3) << a[10];
    EXPECT_GT(y, 150) << "lifted on the end platform";
    EXPECT_EQ(a[11], "7");
    EXPECT_EQ(a[12], "GAME");
    EXPECT_EQ(a[13], "7");
    EXPECT_EQ(a[14], "false");
    EXPECT_EQ(a[15], "false");
}

TEST(LevelPlaythrough, FallingIntoTheChasmShowsTheFailScreen) {
    Script s;
    s << "prefs set int level 6"
      << "load GAME"
      << "step 5"
      << "tap 360 640";
    // No hook: the run goes straight off the edge into the chasm.
    s << "step 700"
      << "?get GameManager.end"
      << "step 500";
    s << "?get GameManager.end"
      << "?exists FailUI"
      << "?exists WinUI"
      << "?text FailTxt"
      << "?pos Player"
      << "press Restart"
      << "step 2"
      << "?prefs int level"
      << "?scene"
      << "step 5"
      << "?get GameManager.end"
      << "quit";
    std::vector<std::string> a = s.run("fail");
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0], "false") << "still running on the near side";
    EXPECT_EQ(a[1], "true");
    EXPECT_EQ(a[2], "true");
    EXPECT_EQ(a[3], "false");
    EXPECT_EQ(a[4], "YOU FELL!");
    float x, y, z;
    ASSERT_EQ(std::sscanf(a[5].c_str(), "%f %f %f", &x, &y, &z), 3) << a[5];
    EXPECT_LT(y, -5) << "down in the chasm, not stopped on the way";
    EXPECT_EQ(a[6], "6");  // a restart keeps the level
    EXPECT_EQ(a[7], "GAME");
    EXPECT_EQ(a[8], "false");
}

TEST(LevelPlaythrough, PaymentCreditsAtOnceAndTheCounterSettlesOnTheBalance) {
    Script s;
    s << "prefs set float coins 100"
      << "load GAME"
      << "step 5"
      << "?text CoinsTxt"
      << "addcoins 10 3"
      << "?prefs float coins"
      << "?text CoinsTxt"
      << "step 6"
      << "?exists Coin(Clone)"
      << "step 90"
      << "?text CoinsTxt"
      << "?exists Coin(Clone)"
      << "?prefs float coins"
      << "quit";
    std::vector<std::string> a = s.run("coins");
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0], "100");
    EXPECT_EQ(a[1], "110");
    EXPECT_EQ(a[2], "100");
    EXPECT_EQ(a[3], "true");
    EXPECT_EQ(a[4], "110");
    EXPECT_EQ(a[5], "false");
    EXPECT_EQ(a[6], "110");
}

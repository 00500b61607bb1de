// A level played through the real executable's console: the first tap, the run to the end
// volume and the win screen, the fall into the pit and the fail screen, a coin payment.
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

TEST(LevelPlaythrough, RunToTheEndWinsAndNextPlaysTheFollowingLevel) {
    Script s;
    s << "load GAME"
      << "step 5"
      << "?press Next"
      << "?exists MenuUI"
      << "?get GameManager.play";
    s << "tap 360 640"
      << "step 2"
      << "?get GameManager.play";
    s << "step 1800"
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
    ASSERT_EQ(a.size(), 15u);
    EXPECT_EQ(a[0], "error: Next is hidden");
    EXPECT_EQ(a[1], "true");  // level 1 opens on the start overlay
    EXPECT_EQ(a[2], "false");
    EXPECT_EQ(a[3], "true");
    EXPECT_EQ(a[4], "true");
    EXPECT_EQ(a[5], "true");
    EXPECT_EQ(a[6], "false");
    EXPECT_EQ(a[7], "LEVEL 1 COMPLETE");
    EXPECT_EQ(a[8], "LEVEL 2");
    float x, y, z;
    ASSERT_EQ(std::sscanf(a[9].c_str(), "%f %f %f", &x, &y, &z), 3) << a[9];
    EXPECT_GT(y, 150) << "lifted on the end platform";
    EXPECT_EQ(a[10], "2");
    EXPECT_EQ(a[11], "GAME");
    EXPECT_EQ(a[12], "2");
    EXPECT_EQ(a[13], "false");
    EXPECT_EQ(a[14], "false");
}

TEST(LevelPlaythrough, FallingIntoThePitShowsTheFailScreen) {
    Script s;
    s << "load GAME"
      << "step 5"
      << "tap 360 640"
      << "step 60";
    // Steer hard right, off the side of the start.
    s << "down 360 640"
      << "step 2"
      << "move 420 640"
      << "step 2"
      << "move 480 640"
      << "step 30"
      << "up"
      << "step 180";
    s << "?get GameManager.end"
      << "?exists FailUI"
      << "?exists WinUI"
      << "?text FailTxt"
      << "press Restart"
      << "step 2"
      << "?prefs int level"
      << "?scene"
      << "step 5"
      << "?get GameManager.end"
      << "quit";
    std::vector<std::string> a = s.run("fail");
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0], "true");
    EXPECT_EQ(a[1], "true");
    EXPECT_EQ(a[2], "false");
    EXPECT_EQ(a[3], "YOU FELL!");
    EXPECT_EQ(a[4], "none");  // a restart keeps the level
    EXPECT_EQ(a[5], "GAME");
    EXPECT_EQ(a[6], "false");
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

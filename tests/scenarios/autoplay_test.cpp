// The autoplay bot against every level template, through the real executable: with a fixed
// seed it wins each one within three attempts, and a won titan level has every titan of the
// template killed. The bot touches the game only as a finger does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string; the JSON parse then reports that as a
// discarded value.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The level templates of the level scene, in play order.
std::vector<std::string> levelFiles() {
    // gtest calls this while registering the parameterized tests, before a test can report a
    // failure, so a bad scene file gives an empty list instead of an exception.
    std::vector<std::string> out;
    auto doc = nlohmann::json::parse(readFile(fs::path(GF_SOURCE_DIR) / "content/scenes/GAME.json"), nullptr, false);
    if (doc.is_discarded()) return out;
    // On a JSON object, a missing key read through the non-const operator[] becomes null, and null
    // iterates as empty, so components without the key are passed over.
    for (auto& o : doc["objects"])
        for (auto& c : o["components"])
            if (c.value("type", "") == "GameManager")
                for (auto& l : c["levels"]) out.push_back(l.get<std::string>());
    return out;
}

// Titans a template starts with (a titan placed switched off is scenery).
int titansIn(const std::string& level) {
    auto doc = nlohmann::json::parse(readFile(fs::path(GF_SOURCE_DIR) / "content" / level), nullptr, false);
    // Matching with rfind at position 0 means "starts with", so every template under that prefix
    // counts. A child without an "active" key counts as active.
    int n = 0;
    for (auto& c : doc["children"])
        if (c.value("template", "").rfind("prefabs/titan_", 0) == 0 && c.value("active", true)) ++n;
    return n;
}

// The figures of one report line, filled by parse.
struct Attempt {
    int level = 0, attempt = 0, kills = 0, coins = 0, hits = 0, revives = 0;
    bool won = false;
    float seconds = 0;
};

// Reads a line such as "level 3 attempt 1 won seconds 42.5 kills 2 coins 30 hits 0 revives 0". It
// succeeds only when all eight fields convert and the result word is "won" or "failed". Text after
// the last number is ignored. On failure the attempt may be partly filled, so use it only after a
// true return.
bool parse(const std::string& line, Attempt& a) {
    // The %15s below leaves one byte of these sixteen for the terminating zero.
    char result[16] = {};
    return std::sscanf(line.c_str(), "level %d attempt %d %15s seconds %f kills %d coins %d hits %d revives %d",
                       &a.level, &a.attempt, result, &a.seconds, &a.kills, &a.coins, &a.hits, &a.revives) == 8 &&
           ((a.won = std::string(result) == "won") || std::string(result) == "failed");
}

// The status stays -1 when the program could not be started or did not exit normally.
struct Played {
    int status = -1;
    std::vector<std::string> lines;  // one per attempt
    std::string summary;             // the run's last line: frames, scene, how the level ended
};

// Runs one level to its end and blocks until the program closes its output. The process id in the
// folder name keeps test programs running side by side out of each other's saves, and clearing the
// folder first makes each run start from a new save.
Played play(int level) {
    fs::path dir = fs::temp_directory_path() / ("gf_bot_" + std::to_string(level) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string cmd = std::string(GF_BINARY_DIR) +
                      "/giantfall --headless --autoplay --ads simulated --seed 1 --level " + std::to_string(level) +
                      " --save-dir '" + dir.string() + "' 2>/dev/null";
    Played out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        out.lines.push_back(l);
    }
    // The summary is taken off the list so that the number of lines equals the number of attempts,
    // which the test relies on.
    if (!out.lines.empty() && out.lines.back().rfind("frames ", 0) == 0) {
        out.summary = out.lines.back();
        out.lines.pop_back();
    }
    // Called only after the output is read to its end: pclose waits for the program and returns
    // its wait status, which has to be unpacked to get the exit code.
    int st = pclose(p);
    out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    fs::remove_all(dir);
    return out;
}

// The parameter is the level number counted from 1, so its template is at index level - 1.
class BotPlaysEveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(BotPlaysEveryLevel, WinsWithinThreeAttempts) {
    const int level = GetParam();
    const std::vector<std::string> files = levelFiles();
    ASSERT_LE(level, (int)files.size());
    Played r = play(level);
    ASSERT_FALSE(r.lines.empty()) << "no report from the bot";
    ASSERT_LE(r.lines.size(), 3u);
    // Keeps the final attempt for the checks after the loop.
    Attempt last;
    for (size_t i = 0; i < r.lines.size(); ++i) {
        Attempt a;
        ASSERT_TRUE(parse(r.lines[i], a)) << r.lines[i];
        EXPECT_EQ(a.level, level);
        EXPECT_EQ(a.attempt, (int)i + 1);
        // With three lines, i = 2 gives 3 == 3, so the third must be won and the first two must be
        // failed.
        EXPECT_EQ(a.won, i + 1 == r.lines.size()) << "only the last attempt is won: " << r.lines[i];
        EXPECT_LE(a.revives, 1);
        last = a;
        std::printf("%s: %s\n", files[(size_t)level - 1].c_str(), r.lines[i].c_str());
    }
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(last.won) << r.lines.back();
    // Starting at " scene GAME" ties the whole number down: the ending for level 3 does not match
    // a summary for level 13. The size is compared first because the subtraction would wrap around
    // on a shorter summary.
    const std::string ending = " scene GAME level " + std::to_string(level) + " won";
    EXPECT_TRUE(r.summary.size() > ending.size() &&
                r.summary.compare(r.summary.size() - ending.size(), ending.size(), ending) == 0)
        << r.summary;
    // Counted from the template file, so the bot's own kill figure is checked against an
    // independent source.
    const int titans = titansIn(files[(size_t)level - 1]);
    EXPECT_EQ(last.kills, titans) << "a titan level is won by killing every titan";
    if (titans > 0) {
        // Three titans, for example, must bring at least 30 coins.
        EXPECT_GE(last.coins, 10 * titans) << "every kill pays";
    }
    EXPECT_GT(last.seconds, 1.0f);
}

// Range leaves out its upper end, hence the + 1: 20 templates give levels 1 to 20, named Level1 to
// Level20.
INSTANTIATE_TEST_SUITE_P(Levels, BotPlaysEveryLevel, ::testing::Range(1, (int)levelFiles().size() + 1),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

// The console's command: one reply line each, a report once the bot has played a level.
TEST(AutoplayConsole, OnReportsAndOff) {
    fs::path dir = fs::temp_directory_path() / ("gf_bot_console_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path in = dir.string() + ".in";
    {
        // The inner block closes the stream, so the script is fully written before the shell opens
        // it as input.
        std::ofstream f(in);
        // Ten commands, so ten replies; the indexes below follow this order. Adding or removing a
        // command shifts them: lines[4] answers "autoplay on" and lines[6] the "autoplay" after
        // the 900 steps.
        f << "autoplay\nautoplay sideways\nprefs set int level 1\nload GAME\nautoplay on\nstep 900\nautoplay\n"
             "autoplay off\nautoplay reports\nquit\n";
    }
    std::string cmd = std::string(GF_BINARY_DIR) + "/giantfall --headless --console --ads simulated --save-dir '" +
                      dir.string() + "' < '" + in.string() + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    char buf[1024];
    while (fgets(buf, sizeof buf, p)) {
        std::string l = buf;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    pclose(p);
    fs::remove_all(dir);
    fs::remove(in);
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 10u);
    // Asked before the bot has played, so there is no report yet.
    EXPECT_EQ(lines[0], "none");
    EXPECT_EQ(lines[1].rfind("error: usage: autoplay", 0), 0u) << lines[1];
    EXPECT_EQ(lines[4], "ok");
    Attempt a;
    ASSERT_TRUE(parse(lines[6], a)) << lines[6];
    EXPECT_EQ(a.level, 1);
    EXPECT_TRUE(a.won) << lines[6];
    EXPECT_EQ(lines[7], "ok");
    // The list's reply must begin with the report already seen in lines[6]; whatever follows it on
    // that line is left open.
    EXPECT_EQ(lines[8].rfind(lines[6], 0), 0u) << "the first report leads the list";
}

}  // namespace

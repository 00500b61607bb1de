// Replays through the real executable: a recorded campaign (two levels with the town between
// them, the bots on a finger's input only) plays back to the digests it recorded, every time;
// a changed recording is caught at the first frame that differs; a damaged file is refused
// with one line naming the line, before anything touches a save folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    std::vector<std::string> out, err;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream ss(text);
    std::string l;
    while (std::getline(ss, l)) out.push_back(l);
    return out;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Ran run(const std::string& args, const fs::path& errFile) {
    std::string cmd = std::string(GF_BINARY_DIR) + "/giantfall " + args + " 2>'" + errFile.string() + "'";
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = lines(text);
    r.err = lines(readFile(errFile));
    return r;
}

std::vector<std::string> digests(const std::vector<std::string>& out) {
    std::vector<std::string> d;
    for (const std::string& l : out)
        if (l.rfind("digest ", 0) == 0) d.push_back(l);
    return d;
}

// Every file under a folder with its size and modification time.
std::map<std::string, std::string> listing(const fs::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
        auto t = fs::last_write_time(e.path(), ec).time_since_epoch().count();
        out[e.path().string()] =
            std::to_string(e.is_regular_file() ? (long long)e.file_size() : -1) + "@" + std::to_string((long long)t);
    }
    return out;
}

class Replays : public ::testing::Test {
protected:
    static fs::path dir, save, file;
    static Ran recorded;
    // One recording for the whole suite: a campaign of two levels from a new save.
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("gf_replay_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        save = dir / "save";
        file = dir / "run.replay";
        recorded = run("--headless --autoplay --campaign 2 --seed 7 --save-dir '" + save.string() + "' --record '" +
                           file.string() + "' --digest-every 240",
                       dir / "record.err");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
};
fs::path Replays::dir, Replays::save, Replays::file;
Ran Replays::recorded;

TEST_F(Replays, ARecordedCampaignReplaysToTheSameDigestsEveryTime) {
    ASSERT_EQ(recorded.status, 0) << (recorded.err.empty() ? "" : recorded.err.back());
    ASSERT_EQ(recorded.out.size(), 3u);  // two level lines and the campaign's summary
    EXPECT_EQ(recorded.out[0].rfind("level 1 attempts ", 0), 0u);
    EXPECT_EQ(recorded.out[1].rfind("level 2 attempts ", 0), 0u);
    const std::string text = readFile(file);
    // Both bots' fingers went into the file, and the days away between the visits.
    EXPECT_NE(text.find("\ndown "), std::string::npos);
    EXPECT_NE(text.find("\nclock "), std::string::npos);
    const std::vector<std::string> inFile = digests(lines(text));
    ASSERT_GT(inFile.size(), 5u);

    const auto before = listing(save);
    Ran a = run("--replay '" + file.string() + "' --save-dir '" + save.string() + "'", dir / "a.err");
    Ran b = run("--replay '" + file.string() + "'", dir / "b.err");
    ASSERT_EQ(a.status, 0) << (a.out.empty() ? "" : a.out.back());
    ASSERT_EQ(b.status, 0);
    ASSERT_FALSE(a.out.empty());
    EXPECT_NE(a.out.back().find("all agree"), std::string::npos) << a.out.back();
    // Every digest the recording wrote was checked, and both replays print the same ones,
    // ending on the recording's last.
    EXPECT_NE(a.out.back().find(" " + std::to_string(inFile.size()) + " digests checked"), std::string::npos)
        << a.out.back();
    EXPECT_EQ(digests(a.out), digests(b.out));
    ASSERT_FALSE(digests(a.out).empty());
    EXPECT_EQ(digests(a.out).back(), inFile.back());
    // Played back on a throwaway save: the recording's save folder is as it was.
    EXPECT_EQ(listing(save), before);
}

TEST_F(Replays, AChangedRecordingIsCaughtAtTheFirstFrameThatDiffers) {
    ASSERT_EQ(recorded.status, 0);
    // A replay's own printed digests are what --expect reads: one changed digest is the
    // first difference reported.
    Ran a = run("--replay '" + file.string() + "' --digest-every 60", dir / "c.err");
    ASSERT_EQ(a.status, 0);
    std::vector<std::string> d = digests(a.out);
    ASSERT_GT(d.size(), 10u);
    std::string changed = d[5];
    changed.back() = changed.back() == '0' ? '1' : '0';
    std::ofstream(dir / "expect.txt") << d[0] << "\n" << d[1] << "\n" << changed << "\n" << d[8] << "\n";
    const std::string frame = changed.substr(7, changed.find(' ', 7) - 7);
    Ran e = run("--replay '" + file.string() + "' --expect '" + (dir / "expect.txt").string() + "'", dir / "e.err");
    EXPECT_EQ(e.status, 1);
    ASSERT_FALSE(e.out.empty());
    EXPECT_EQ(e.out.back().rfind("replay: first difference at frame " + frame + " (scene)", 0), 0u) << e.out.back();

    // Another seed plays the levels differently: the recording's own digests catch it.
    std::string text = readFile(file);
    size_t at = text.find("option seed 7\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "option seed 8\n");
    std::ofstream(dir / "seed8.replay") << text;
    Ran s = run("--replay '" + (dir / "seed8.replay").string() + "'", dir / "s.err");
    EXPECT_EQ(s.status, 1);
    ASSERT_FALSE(s.out.empty());
    EXPECT_EQ(s.out.back().rfind("replay: first difference at frame ", 0), 0u) << s.out.back();
}

TEST_F(Replays, ADamagedLineIsRefusedWithOneLineNamingItAndNoSaveIsTouched) {
    ASSERT_EQ(recorded.status, 0);
    std::vector<std::string> good = lines(readFile(file));
    size_t firstEvent = 0, secondEvent = 0;
    for (size_t i = 0; i < good.size(); ++i)
        if (good[i].rfind("move ", 0) == 0 || good[i].rfind("down ", 0) == 0) {
            if (!firstEvent)
                firstEvent = i;
            else if (!secondEvent && good[i].substr(5, 4) != good[firstEvent].substr(5, 4))
                secondEvent = i;
        }
    ASSERT_GT(secondEvent, firstEvent);
    size_t firstPref = 0;
    while (firstPref < good.size() && good[firstPref].rfind("pref ", 0) != 0) ++firstPref;
    struct Case {
        const char* what;
        size_t line;  // 0-based index into the good file
        std::string text;
        const char* why;
    } cases[] = {
        {"a number cut short", secondEvent, "move 12x 30 40", "no frame number"},
        {"a frame before the one above", secondEvent, "move 0 30 40", "comes after frame"},
        {"an unknown record", firstEvent, "jump 100 1", "unknown record jump"},
        {"an unknown key", firstEvent, "key 100 Banana 1", "unknown key Banana"},
        {"a coordinate that is no number", firstEvent, "down 100 0 12.5.1 40", "down is FRAME BUTTON X Y"},
        {"a pref without its value", firstPref, "pref int coins", "a pref is int|float KEY VALUE"},
        {"a clock that does not exist", firstEvent, "clock 100 2027-02-30 09:00:00", "clock is FRAME"},
        {"another format", 0, "giantfall-replay 9", "not a replay"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> bad = good;
        bad[c.line] = c.text;
        std::ofstream out(dir / "bad.replay");
        for (const std::string& l : bad) out << l << "\n";
        out.close();
        const fs::path other = dir / "untouched";
        fs::remove_all(other);
        const auto before = listing(save);
        Ran r = run("--replay '" + (dir / "bad.replay").string() + "' --save-dir '" + other.string() + "'",
                    dir / "bad.err");
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_TRUE(r.out.empty()) << c.what;
        ASSERT_EQ(r.err.size(), 1u) << c.what;
        EXPECT_NE(r.err[0].find("bad.replay line " + std::to_string(c.line + 1) + " is damaged"), std::string::npos)
            << c.what << ": " << r.err[0];
        EXPECT_NE(r.err[0].find(c.why), std::string::npos) << c.what << ": " << r.err[0];
        EXPECT_FALSE(fs::exists(other)) << c.what;
        EXPECT_EQ(listing(save), before) << c.what;
    }
}

}  // namespace

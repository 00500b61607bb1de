// What a newcomer meets first: --help, --version, a mistyped scene, a content or save
// folder the game cannot use, and the line a plain headless run ends with. Each run is the
// real executable; the expected scene names are the content folder's own files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// One finished run: its exit code, or -1 if it did not exit normally, and both output streams
// split into lines without their newlines.
struct GameRun {
    int status = -1;
    std::vector<std::string> out, err;
};

// A missing or empty file gives no lines, so an empty list means that nothing was printed.
std::vector<std::string> readLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// Runs the executable through the shell and waits for it. The SDL drivers let windowed runs work
// without a display or sound device, and the empty standard input gives console runs an immediate
// end of input. The arguments go into the command unchanged, so callers quote their paths. The tag
// and process id name the two capture files.
GameRun game(const std::string& args, const std::string& tag) {
    const fs::path base = fs::temp_directory_path() / ("gf_cli_" + tag + "_" + std::to_string(::getpid()));
    const fs::path out = base.string() + ".out", err = base.string() + ".err";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(GF_BINARY_DIR) +
                            "/giantfall " + args + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    GameRun r;
    const int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // Both files are complete here, because std::system returns only after the command has ended.
    r.out = readLines(out);
    r.err = readLines(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// Returns the whole quoted option, not just the path. The folder is removed and not created again,
// so the game starts without an earlier save.
std::string saveDir(const std::string& tag) {
    fs::path d = fs::temp_directory_path() / ("gf_cli_save_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    return "--save-dir '" + d.string() + "'";
}

// The file name without its extension is the scene name: GAME.json gives GAME. The order is
// whatever the directory iterator yields, so callers look for each name separately.
std::vector<std::string> contentScenes() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(GF_SOURCE_DIR) / "content" / "scenes"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    return names;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

// "Game" differs from the real scene GAME only in case, so this also pins down that scene names
// are case-sensitive.
TEST(CommandLine, AMistypedSceneEndsHeadlessWithOneLineNamingEveryScene) {
    GameRun r = game("--headless --scene Game " + saveDir("typo"), "typo");
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_TRUE(has(r.err[0], "\"Game\"")) << r.err[0];
    const std::vector<std::string> scenes = contentScenes();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& s : scenes) EXPECT_TRUE(has(r.err[0], s)) << s << " missing from: " << r.err[0];
    EXPECT_TRUE(r.out.empty()) << "a refused run plays nothing";
}

TEST(CommandLine, HelpNamesEverySceneAndTheControls) {
    GameRun r = game("--help", "help");
    EXPECT_EQ(r.status, 0);
    std::string text;
    for (const auto& l : r.out) text += l + "\n";
    // The names are looked for on this one line, so a scene mentioned elsewhere in the help does
    // not count.
    std::string sceneLine;
    for (const auto& l : r.out)
        if (has(l, "Scenes:")) sceneLine = l;
    ASSERT_FALSE(sceneLine.empty()) << text;
    // The leading space makes the name start a word, so it is not found in the tail of a longer
    // one.
    for (const std::string& s : contentScenes()) EXPECT_TRUE(has(sceneLine, " " + s)) << s << " missing: " << sceneLine;
    for (const char* control : {"drag", "quick tap", "Escape", "F11", "--level N", "--version"})
        EXPECT_TRUE(has(text, control)) << control;
    EXPECT_FALSE(has(text, "with --autoplay: start")) << "--level works on its own";
}

// The content and the save folder are checked before anything plays; each refusal is one
// line naming the folder, with status 1.
TEST(CommandLine, AFolderTheGameCannotUseEndsWithOneLine) {
    // A plain file in the place of a parent folder: the save folder below it cannot be created.
    const fs::path blocker = fs::temp_directory_path() / ("gf_cli_file_" + std::to_string(::getpid()));
    { std::ofstream(blocker) << "a file where a folder should be"; }
    // This folder exists but holds no content, unlike the first case, whose path is meant not to
    // exist at all.
    const fs::path emptyContent = fs::temp_directory_path() / ("gf_cli_empty_" + std::to_string(::getpid()));
    fs::create_directories(emptyContent);
    // Each case pairs the arguments with the folder name that the error line must contain.
    struct Case {
        std::string args, named;
    } cases[] = {
        {"--content /nonexistent/giantfall " + saveDir("c1"), "/nonexistent/giantfall"},
        {"--content '" + emptyContent.string() + "' " + saveDir("c2"), emptyContent.string()},
        {"--save-dir '" + (blocker / "save").string() + "'", (blocker / "save").string()},
    };
    // Runs on across both loops, so the six runs, three cases in two modes, get the tags folder0
    // to folder5.
    int i = 0;
    for (const Case& c : cases) {
        for (const char* mode : {"--headless", "--headless --console"}) {
            GameRun r = game(std::string(mode) + " " + c.args, "folder" + std::to_string(i++));
            EXPECT_EQ(r.status, 1) << c.args;
            ASSERT_EQ(r.err.size(), 1u) << c.args;
            EXPECT_TRUE(has(r.err[0], c.named)) << r.err[0];
            // gtest evaluates the streamed message only when the check fails, and then there is a
            // first line to show.
            EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out[0];
        }
    }
    fs::remove(blocker);
    fs::remove_all(emptyContent);
}

TEST(CommandLine, PlainHeadlessEndsWithASummaryLine) {
    GameRun town = game("--headless --frames 30 " + saveDir("sum1"), "sum1");
    EXPECT_EQ(town.status, 0);
    // Comparing the whole list also rules out any extra line of output.
    EXPECT_EQ(town.out, std::vector<std::string>{"frames 30 scene MENUCITY"});
    // No --frames here, so the 300 expected below is the length of a headless run that is not told
    // when to stop.
    GameRun level = game("--headless --scene GAME " + saveDir("sum2"), "sum2");
    EXPECT_EQ(level.status, 0);
    EXPECT_EQ(level.out, std::vector<std::string>{"frames 300 scene GAME"}) << "no tap: the level never started";
}

// A window that cannot start shows the line (offscreen here) and still ends with status 2.
TEST(CommandLine, AMistypedSceneInAWindowEndsWithTheSameStatus) {
    const fs::path shot = fs::temp_directory_path() / ("gf_cli_shot_" + std::to_string(::getpid()) + ".png");
    GameRun r =
        game("--scene Game --size 90x160 --frames 2 --screenshot '" + shot.string() + "' " + saveDir("win"), "win");
    EXPECT_EQ(r.status, 2);
    // The line only has to be among those printed, whereas the headless run must print exactly
    // one.
    EXPECT_TRUE(std::any_of(r.err.begin(), r.err.end(), [](const std::string& l) { return has(l, "\"Game\""); }));
    EXPECT_TRUE(fs::exists(shot)) << "the notice is drawn like any frame";
    fs::remove(shot);
}

TEST(CommandLine, VersionNamesTheCommitItWasBuiltFrom) {
    GameRun r = game("--version", "version");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out.size(), 1u);
    ASSERT_EQ(r.out[0].rfind("giantfall ", 0), 0u) << r.out[0];
    // Skips the ten characters of "giantfall ", checked just above.
    const std::string built = r.out[0].substr(10);
    // Stays empty when git is absent or the source folder is not a checkout. Otherwise it holds
    // the full hash and a newline, which fit in the buffer below.
    std::string head;
    if (FILE* p = popen(("git -C '" + std::string(GF_SOURCE_DIR) + "' rev-parse HEAD 2>/dev/null").c_str(), "r")) {
        char buf[64] = {};
        if (fgets(buf, sizeof buf, p)) head = buf;
        pclose(p);
    }
    // Shorter than a full 40-digit hash means git gave no commit, so the version must say so
    // instead of naming one.
    if (head.size() < 40) {
        EXPECT_TRUE(has(built, "not built from a git checkout")) << built;
        return;
    }
    // `git describe` ends in the abbreviated hash (after "-g" when a tag is near).
    std::string hash = built.substr(0, built.find("-dirty"));
    // For example, "v1.2-5-gabc1234-dirty" has lost "-dirty" by now, and the text after the last
    // "-g" is "abc1234". A bare "abc1234" has no "-g" and stays as it is.
    size_t g = hash.rfind("-g");
    if (g != std::string::npos) hash = hash.substr(g + 2);
    // Without a minimum length, an empty hash would match any commit in the prefix comparison
    // below.
    ASSERT_GE(hash.size(), 7u) << built;
    EXPECT_EQ(head.compare(0, hash.size(), hash), 0) << built << " is not HEAD " << head;
}

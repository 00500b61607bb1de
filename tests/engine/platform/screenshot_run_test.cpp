// The executable's windowed run end to end: a screenshot of frame N offscreen, and the
// one-line refusal without a display. Skips when the game was not built next to the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/image.h"

namespace {

std::string Game() { return std::string(GF_BINARY_DIR) + "/giantfall"; }

bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Runs a shell command; returns its exit status and what it wrote to standard error.
int RunCommand(const std::string& cmd, const std::string& tag, std::string& err) {
    // Tests run in parallel: each keeps its own files.
    const std::string errFile = std::string(GF_BINARY_DIR) + "/screenshot_run_" + tag + ".txt";
    int rc = std::system((cmd + " 2>" + errFile + " >/dev/null").c_str());
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    err = ss.str();
    std::remove(errFile.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(ScreenshotRun, WritesFrameNOffscreenAndNamesTheDriver) {
    if (!Exists(Game())) GTEST_SKIP() << Game() << " is not built";
    const std::string shot = std::string(GF_BINARY_DIR) + "/screenshot_run.png";
    std::remove(shot.c_str());
    std::string err;
    int rc = RunCommand("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Game() + " --size 90x160 --save-dir " +
                            std::string(GF_BINARY_DIR) + "/screenshot_run_save1 --frames 3 --screenshot " + shot,
                        "shot", err);
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("video driver offscreen"), std::string::npos) << err;
    Image2D img;
    ASSERT_TRUE(ReadPNG(shot, img));
    EXPECT_EQ(img.width, 90);
    EXPECT_EQ(img.height, 160);
    std::remove(shot.c_str());
}

TEST(ScreenshotRun, WithoutADisplayTheGameSaysSoInOneLine) {
    if (!Exists(Game())) GTEST_SKIP() << Game() << " is not built";
    std::string err;
    int rc = RunCommand("env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " + Game() + " --save-dir " +
                            std::string(GF_BINARY_DIR) + "/screenshot_run_save2 --frames 3",
                        "nodisplay", err);
    EXPECT_NE(rc, 0);
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// In a window the first scene is loaded and its first frame's logic run beside the window's
// start (on the loading thread); a recorded run keeps all of it in the window's own start. Both
// must draw the same frames.
TEST(ScreenshotRun, TheFirstSceneLoadedBesideTheWindowDrawsTheSameFrames) {
    if (!Exists(Game())) GTEST_SKIP() << Game() << " is not built";
    const std::string dir = std::string(GF_BINARY_DIR) + "/screenshot_run_beside";
    for (const char* scene : {"MENUCITY", "GAME --level 3 --autoplay"}) {
        Image2D shots[2];
        for (int recorded = 0; recorded < 2; ++recorded) {
            const std::string tag = std::to_string(recorded), shot = dir + tag + ".png";
            std::system(("rm -rf '" + dir + tag + "'").c_str());
            std::string err;
            std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Game() +
                              " --size 90x160 --frames 20 --scene " + scene + " --save-dir " + dir + tag +
                              " --screenshot " + shot;
            if (recorded) cmd += " --record " + dir + tag + ".replay";
            ASSERT_EQ(RunCommand(cmd, "beside" + tag, err), 0) << err;
            ASSERT_TRUE(ReadPNG(shot, shots[recorded])) << scene;
            std::remove(shot.c_str());
            std::remove((dir + tag + ".replay").c_str());
            std::system(("rm -rf '" + dir + tag + "'").c_str());
        }
        EXPECT_TRUE(shots[0].rgba == shots[1].rgba) << scene << ": the frames differ";
    }
}

// The content loads beside the window; when it cannot (a save folder that cannot be made), the
// window still shows why and the run ends with status 1.
TEST(ScreenshotRun, AStartThatFailsBesideTheWindowShowsItsNotice) {
    if (!Exists(Game())) GTEST_SKIP() << Game() << " is not built";
    const std::string shot = std::string(GF_BINARY_DIR) + "/screenshot_run_fail.png";
    const std::string blocker = std::string(GF_BINARY_DIR) + "/screenshot_run_blocker";
    std::remove(shot.c_str());
    std::ofstream(blocker) << "a file, not a folder";
    std::string err;
    int rc = RunCommand("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Game() + " --size 90x160 --save-dir " +
                            blocker + "/save --frames 2 --screenshot " + shot,
                        "fail", err);
    EXPECT_EQ(rc, 1) << err;
    EXPECT_NE(err.find(blocker + "/save"), std::string::npos) << err;
    Image2D img;
    EXPECT_TRUE(ReadPNG(shot, img)) << "the notice is drawn like any frame";
    std::remove(shot.c_str());
    std::remove(blocker.c_str());
}

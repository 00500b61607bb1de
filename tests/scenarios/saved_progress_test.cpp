// The save through the real executable, killed the hard way: a win is kept the moment it
// happens, and a save begun straight in a level is set up before the level runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The console of a running game, one reply line per command.
class Game {
public:
    Game(const fs::path& save, const std::string& extra = "") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::string cmd = "exec '" + std::string(GF_BINARY_DIR) +
                              "/giantfall' --headless --console --seed 1 --save-dir '" + save.string() + "' " + extra +
                              " 2>/dev/null";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Game() {
        if (to_) fclose(to_);
        if (from_) fclose(from_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Ask(const std::string& command) {
        if (!to_ || !from_) return "no game";
        std::fprintf(to_, "%s\n", command.c_str());
        std::fflush(to_);
        char buf[1024];
        if (!fgets(buf, sizeof buf, from_)) return "no reply";
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        return l;
    }
    // kill -9: nothing of the game's own shutdown runs.
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

class SavedProgressRun : public ::testing::Test {
protected:
    void SetUp() override {
        save_ = fs::temp_directory_path() / ("gf_save_run_" + std::to_string(::getpid()));
        fs::remove_all(save_);
    }
    void TearDown() override { fs::remove_all(save_); }
    fs::path save_;
};

}  // namespace

// Level 9 brings a citizen. The game is killed on its win screen: the next start is on level
// 10 with the citizen counted once, and the coins of the kill kept.
TEST_F(SavedProgressRun, AWinKilledOnTheWinScreenResumesOnTheNextLevelAndPaysOnce) {
    {
        Game g(save_);
        ASSERT_EQ(g.Ask("prefs set int level 9"), "ok");
        ASSERT_EQ(g.Ask("prefs set float coins 40"), "ok");
        ASSERT_EQ(g.Ask("load GAME"), "ok");
        ASSERT_EQ(g.Ask("step 30"), "ok");
        ASSERT_EQ(g.Ask("get GameManager.citizen"), "true");
        ASSERT_EQ(g.Ask("call GameManager.Win"), "ok");
        ASSERT_EQ(g.Ask("step 1"), "ok");
        EXPECT_EQ(g.Ask("get GameManagerUI.end"), "false") << "the win screen is not up yet";
        EXPECT_EQ(g.Ask("prefs int level"), "10") << "stored before the win screen shows";
        ASSERT_EQ(g.Ask("step 150"), "ok");
        ASSERT_EQ(g.Ask("get GameManagerUI.end"), "true") << "the win screen is up";
        g.Kill();
    }
    Game g(save_);
    EXPECT_EQ(g.Ask("prefs int level"), "10");
    EXPECT_EQ(g.Ask("prefs int citizens"), "1");
    EXPECT_EQ(g.Ask("prefs float coins"), "40");
    ASSERT_EQ(g.Ask("load GAME"), "ok");
    ASSERT_EQ(g.Ask("step 5"), "ok");
    EXPECT_EQ(g.Ask("get GameManager.level"), "10");
    // The win screen's buttons after a win do not skip a level.
    ASSERT_EQ(g.Ask("call GameManager.Win"), "ok");
    ASSERT_EQ(g.Ask("step 150"), "ok");
    ASSERT_EQ(g.Ask("call GameManagerUI.HomeNext"), "ok");
    EXPECT_EQ(g.Ask("prefs int level"), "11");
}

// A save begun in a level (no city start yet) has its first-launch keys before the level
// runs, and its later first city start keeps the level and coins. The title gesture's reset
// ("firstLaunch" 0, then "Launch") still starts a new game.
TEST_F(SavedProgressRun, ASaveBegunInALevelIsSetUpFirstAndTheCityKeepsIt) {
    Game g(save_, "--scene GAME");
    ASSERT_EQ(g.Ask("step 2"), "ok");
    EXPECT_EQ(g.Ask("scene"), "GAME");
    EXPECT_EQ(g.Ask("prefs int firstLaunch"), "1");
    EXPECT_EQ(g.Ask("prefs int hp"), "3") << "the hearts upgrade's start value";
    EXPECT_EQ(g.Ask("get HP.HPstart"), "150");
    ASSERT_EQ(g.Ask("prefs set int level 5"), "ok");
    ASSERT_EQ(g.Ask("prefs set float coins 120"), "ok");
    ASSERT_EQ(g.Ask("load MENUCITY"), "ok");
    ASSERT_EQ(g.Ask("step 30"), "ok");
    EXPECT_EQ(g.Ask("prefs int level"), "5");
    EXPECT_EQ(g.Ask("prefs float coins"), "120");
    ASSERT_EQ(g.Ask("prefs set int firstLaunch 0"), "ok");
    ASSERT_EQ(g.Ask("load Launch"), "ok");
    ASSERT_EQ(g.Ask("step 30"), "ok");
    EXPECT_EQ(g.Ask("scene"), "MENUCITY");
    EXPECT_EQ(g.Ask("prefs int level"), "1");
    EXPECT_EQ(g.Ask("prefs float coins"), "0");
}

// A save that can be read but not written (a stray folder where SQLite keeps its log): the
// win is not answered as saved, waits with its citizen in the side file, survives a kill,
// and lands whole at the first start that can write.
TEST_F(SavedProgressRun, AWinOnASaveThatCannotBeWrittenLandsOnceItCanEvenAfterAKill) {
    {
        Game g(save_);
        ASSERT_EQ(g.Ask("prefs set int level 9"), "ok");
        ASSERT_EQ(g.Ask("quit"), "ok");
        ASSERT_EQ(g.Ask("scene"), "no reply");  // gone, its store closed
    }
    ASSERT_FALSE(fs::exists(save_ / "prefs.db-wal"));
    fs::create_directories(save_ / "prefs.db-wal");
    {
        Game g(save_);
        EXPECT_EQ(g.Ask("prefs int level"), "9") << "the save is read as it is";
        EXPECT_EQ(g.Ask("prefs set int probe 1").rfind("error: not saved: ", 0), 0u);
        ASSERT_EQ(g.Ask("load GAME"), "ok");
        ASSERT_EQ(g.Ask("step 30"), "ok");
        ASSERT_EQ(g.Ask("get GameManager.citizen"), "true");
        ASSERT_EQ(g.Ask("call GameManager.Win"), "ok");
        ASSERT_EQ(g.Ask("step 1"), "ok");
        EXPECT_EQ(g.Ask("prefs int level"), "10") << "the game plays on with the win";
        g.Kill();
    }
    fs::remove_all(save_ / "prefs.db-wal");
    Game g(save_);
    EXPECT_EQ(g.Ask("prefs int level"), "10");
    EXPECT_EQ(g.Ask("prefs int citizens"), "1");
    EXPECT_EQ(g.Ask("prefs int probe"), "1");
    EXPECT_FALSE(fs::exists(save_ / "prefs.db-pending")) << "applied once, not at every start";
}

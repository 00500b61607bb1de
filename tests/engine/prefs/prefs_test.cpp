#include "engine/prefs/prefs.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/engine/prefs/faulty_vfs.h"

namespace {

std::string MakeTempDir() {
    char tmpl[] = "/tmp/gf-prefs-XXXXXX";
    char* d = mkdtemp(tmpl);
    EXPECT_NE(d, nullptr);
    return d ? d : "/tmp";
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        faulty_vfs::Install();
        faulty_vfs::g_full = false;
        dir = MakeTempDir();
        ASSERT_TRUE(PlayerPrefs::Open(dir));
    }
    void TearDown() override {
        faulty_vfs::g_full = false;
        PlayerPrefs::Close();
        Log::SetSink(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir));
    }
    std::string dir;
};

TEST_F(PrefsTest, AbsentKeysReadTheCallersDefault) {
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("level", 1), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("haptic", -7), -7);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins", 2.5f), 2.5f);
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));
    // A key holding only an integer still reads the default through the float slot.
    PlayerPrefs::SetInt("level", 4);
    EXPECT_EQ(PlayerPrefs::GetFloat("level", 9.0f), 9.0f);
    EXPECT_TRUE(PlayerPrefs::HasKey("level"));
    EXPECT_TRUE(PlayerPrefs::HasInt("level"));
    EXPECT_FALSE(PlayerPrefs::HasFloat("level"));
}

TEST_F(PrefsTest, ValuesComeBackBitExactAfterReopen) {
    const std::vector<int> ints = {0, 1, -1, 86400, INT_MAX, INT_MIN};
    const std::vector<float> floats = {0.0f,
                                       -0.0f,
                                       0.1f,
                                       120.0f,
                                       12345678.0f,
                                       1e-45f,
                                       -3.4028235e38f,
                                       std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    for (size_t i = 0; i < ints.size(); ++i) PlayerPrefs::SetInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) PlayerPrefs::SetFloat("f" + std::to_string(i), floats[i]);
    Reopen();
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(PlayerPrefs::GetInt("i" + std::to_string(i), 42), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) {
        float got = PlayerPrefs::GetFloat("f" + std::to_string(i), 42.0f);
        EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << "value " << floats[i] << " read " << got;
    }
}

TEST_F(PrefsTest, IntegerAndFloatSlotsOfOneKeyAreKeptApart) {
    PlayerPrefs::SetInt("coins", 120);
    PlayerPrefs::SetFloat("coins", 7.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 120);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 7.5f);
    PlayerPrefs::SetInt("coins", 0);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("coins", 5), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 7.5f);
}

TEST_F(PrefsTest, LaterWriteReplacesEarlierOne) {
    PlayerPrefs::SetInt("level", 1);
    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::SetFloat("coins", 1.0f);
    PlayerPrefs::SetFloat("coins", 0.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins", 3.0f), 0.0f);
}

TEST_F(PrefsTest, KeysAreTakenLiterallyWhateverTheyContain) {
    const std::vector<std::string> keys = {"",       "a'b",    "x\"; DROP TABLE prefs; --",
                                           "%_*",    "ключ",   std::string("nul\0inside", 10),
                                           "House7", "house7", std::string(4000, 'k')};
    for (size_t i = 0; i < keys.size(); ++i) PlayerPrefs::SetInt(keys[i], (int)i + 100);
    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(PlayerPrefs::GetInt(keys[i], -1), (int)i + 100) << i;
    EXPECT_EQ(PlayerPrefs::GetInt("house", -1), -1);  // no prefix or pattern matching
    EXPECT_EQ(PlayerPrefs::GetInt("nul", -1), -1);
}

// A child writes, tells the parent through a pipe that the write returned, and is killed
// at once; what the parent reopens must hold the value.
TEST_F(PrefsTest, WriteSurvivesAKilledProcess) {
    PlayerPrefs::SetInt("before", 1);
    PlayerPrefs::Close();  // no connection may cross a fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        if (!PlayerPrefs::Open(dir)) _exit(3);
        PlayerPrefs::SetInt("level", 37);
        PlayerPrefs::SetFloat("coins", 1234.5f);
        char ok = 'w';
        if (write(fds[1], &ok, 1) != 1) _exit(4);
        for (;;) pause();  // the parent kills us mid-run, with the store still open
    }
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    ASSERT_EQ(got, 'w');
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 37);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 1234.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("before"), 1);
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideWithOneLineAndAFreshStoreStarts) {
    PlayerPrefs::Close();
    const std::string file = dir + "/" + PlayerPrefs::kFileName;
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += char('A' + (i * 7919) % 61);
    { std::ofstream(file, std::ios::binary) << garbage; }
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });

    ASSERT_TRUE(PlayerPrefs::Open(dir));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];

    // The garbage is kept byte for byte under another name in the same folder.
    std::string aside;
    for (auto& f : FilesIn(dir))
        if (f.find(".damaged-") != std::string::npos && f.find("-wal") == std::string::npos &&
            f.find("-shm") == std::string::npos)
            aside = f;
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(lines[0].find(aside), std::string::npos) << lines[0];
    EXPECT_EQ(ReadAll(dir + "/" + aside), garbage);

    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 0);
    PlayerPrefs::SetInt("firstLaunch", 1);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 1);
    EXPECT_EQ(lines.size(), 1u);  // the fresh store opens quietly
}

TEST_F(PrefsTest, SecondDamagedFileDoesNotOverwriteTheFirstOneMovedAside) {
    PlayerPrefs::Close();
    const std::string file = dir + "/" + PlayerPrefs::kFileName;
    Log::SetSink([](const std::string&) {});
    for (const char* content : {"first garbage, long enough to not be a header", "second garbage, also junk...."}) {
        PlayerPrefs::Close();
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << content; }
        ASSERT_TRUE(PlayerPrefs::Open(dir));
    }
    std::vector<std::string> kept;
    for (auto& f : FilesIn(dir))
        if (f.find(".damaged-") != std::string::npos && f.find("-wal") == std::string::npos &&
            f.find("-shm") == std::string::npos)
            kept.push_back(ReadAll(dir + "/" + f));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0], kept[1]);
}

TEST_F(PrefsTest, UnusableFolderFallsBackToMemoryAndSaysSo) {
    PlayerPrefs::Close();
    const std::string blocker = dir + "/not-a-folder";
    { std::ofstream(blocker) << "x"; }
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(PlayerPrefs::Open(blocker + "/save"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(blocker), std::string::npos);
    PlayerPrefs::SetInt("level", 3);  // the game keeps running on the memory store
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
    EXPECT_EQ(ReadAll(blocker), "x");
}

TEST(PrefsMemory, InMemoryStoreStartsEmptyAndLeavesNoFile) {
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetInt("level", 9);
    PlayerPrefs::SetFloat("coins", 2.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 9);
    EXPECT_FALSE(PlayerPrefs::isOpen());
    EXPECT_EQ(PlayerPrefs::path(), "");
    PlayerPrefs::OpenInMemory();
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));
    EXPECT_EQ(PlayerPrefs::GetFloat("coins", 5.0f), 5.0f);
    PlayerPrefs::Close();
}

TEST(PrefsLocation, FollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(PlayerPrefs::DefaultDir(), "/data/x/giantfall");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(PlayerPrefs::DefaultDir(), "/home/p/.local/share/giantfall");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PlayerPrefs::DefaultDir(), "/home/p/.local/share/giantfall");
    if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    if (oldHome) setenv("HOME", keepHome.c_str(), 1);
}

}  // namespace

namespace {
int g_flushes = 0;
void CountFlush() { ++g_flushes; }

TEST_F(PrefsTest, WriteHookRunsAfterEachFileWrite) {
    g_flushes = 0;
    PlayerPrefs::SetWriteHook(&CountFlush);
    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::SetFloat("coins", 3.0f);
    (void)PlayerPrefs::GetInt("level");
    EXPECT_EQ(g_flushes, 2);
    PlayerPrefs::SetWriteHook(nullptr);
    PlayerPrefs::SetInt("level", 3);
    EXPECT_EQ(g_flushes, 2);
}
}  // namespace

namespace {

TEST_F(PrefsTest, BatchLandsWholeOrNotAtAll) {
    PlayerPrefs::SetFloat("coins", 80.0f);
    Log::SetSink([](const std::string&) {});
    {
        // A purchase: the coins go down and the house goes up in one transaction. The disk
        // fills before it commits, so neither may reach the file.
        PrefsBatch buy;
        EXPECT_TRUE(PlayerPrefs::SetFloat("coins", 30.0f));  // joined the batch
        EXPECT_TRUE(PlayerPrefs::SetInt("house1", 1));
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 30.0f);  // the batch reads its own writes
        faulty_vfs::g_full = true;
        EXPECT_FALSE(buy.Commit());
    }
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 2);
    PlayerPrefs::Close();  // the last try at quit fails too
    faulty_vfs::g_full = false;
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 80.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("house1", -1), -1);

    {
        PrefsBatch outer;
        PlayerPrefs::SetFloat("coins", 30.0f);
        {
            PrefsBatch inner;  // a helper that batches its own writes joins the caller's batch
            PlayerPrefs::SetInt("house1", 1);
            EXPECT_TRUE(inner.Commit());
        }
        PlayerPrefs::SetInt("houses", 1);
        // no Commit: leaving the scope commits
    }
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 30.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("house1"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("houses"), 1);
}

TEST_F(PrefsTest, WriteOnAFullDiskIsRefusedAndLandsInOrderWhenSpaceReturns) {
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(PlayerPrefs::SetInt("level", 5));
    faulty_vfs::g_full = true;
    EXPECT_FALSE(PlayerPrefs::SetInt("level", 6));
    EXPECT_FALSE(PlayerPrefs::SetFloat("coins", 80.0f));
    EXPECT_FALSE(PlayerPrefs::SetInt("level", 7));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);  // the game plays on with what it wrote
    EXPECT_NE(PlayerPrefs::Trouble(), "");
    EXPECT_EQ(PlayerPrefs::Trouble().find('\n'), std::string::npos);
    EXPECT_FALSE(PlayerPrefs::Retry());
    ASSERT_EQ(lines.size(), 1u);  // said once, however often it is retried

    faulty_vfs::g_full = false;
    EXPECT_TRUE(PlayerPrefs::SetInt("citizens", 2));  // the next write takes the waiting ones along
    EXPECT_EQ(PlayerPrefs::Trouble(), "");
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 80.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("citizens"), 2);
}

}  // namespace

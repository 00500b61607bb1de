#include "engine/prefs/prefs.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// What the store file itself holds, read past the store: "key i VALUE" / "key f BITS".
std::vector<std::string> FileRows(const std::string& dir) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    std::string uri = "file:" + dir + "/" + PlayerPrefs::kFileName + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, i, fbits FROM prefs ORDER BY key", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string k = (const char*)sqlite3_column_text(st, 0);
                if (sqlite3_column_type(st, 1) != SQLITE_NULL)
                    rows.push_back(k + " i " + std::to_string(sqlite3_column_int64(st, 1)));
                if (sqlite3_column_type(st, 2) != SQLITE_NULL)
                    rows.push_back(k + " f " + std::to_string(sqlite3_column_int64(st, 2)));
            }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return rows;
}

// Runs `body` in a forked child, which sends what it returns to the parent and then
// waits, store still open, to be killed as a crash would leave it. No connection may
// cross the fork: the parent closes its store first.
struct Child {
    pid_t pid = -1;
    std::string reply;
};

int g_replyFd = -1;  // the child's end of the pipe, for a reply sent from deep inside the store

// Sends `reply` to the parent and waits there to be killed.
[[noreturn]] void ReplyAndWait(const std::string& reply) {
    if (write(g_replyFd, reply.data(), reply.size()) != (ssize_t)reply.size()) _exit(4);
    close(g_replyFd);
    for (;;) pause();
}

Child RunChild(const std::function<std::string()>& body) {
    Child c;
    int fds[2];
    if (pipe(fds) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        close(fds[0]);
        g_replyFd = fds[1];
        Log::SetSink([](const std::string&) {});
        ReplyAndWait(body());
    }
    close(fds[1]);
    char buf[256];
    ssize_t n;
    while (c.pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0) c.reply.append(buf, (size_t)n);
    close(fds[0]);
    return c;
}

void Kill(const Child& c) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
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
    PlayerPrefs::Close();
    Child c = RunChild([&] {
        if (!PlayerPrefs::Open(dir)) return "not opened";
        PlayerPrefs::SetInt("level", 37);
        PlayerPrefs::SetFloat("coins", 1234.5f);
        return "w";
    });
    ASSERT_EQ(c.reply, "w");
    Kill(c);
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
    // The file itself holds neither half of the purchase.
    EXPECT_EQ(FileRows(dir), (std::vector<std::string>{"coins f " + std::to_string(Bits(80.0f))}));
    PlayerPrefs::Close();  // the last try at quit fails too
    faulty_vfs::g_full = false;
    ASSERT_TRUE(PlayerPrefs::Open(dir));  // the next start has space: both land together
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 30.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("house1", -1), 1);
    EXPECT_EQ(FileRows(dir).size(), 2u);
    PlayerPrefs::SetFloat("coins", 80.0f);
    Reopen();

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

namespace {

bool HasFileWith(const std::string& dir, const std::string& part) {
    for (auto& f : FilesIn(dir))
        if (f.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(PrefsTest, FullDiskAtStartKeepsTheSaveAndItsLevel) {
    PlayerPrefs::SetInt("level", 5);
    PlayerPrefs::SetFloat("coins", 50.0f);
    PlayerPrefs::Close();
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    faulty_vfs::g_full = true;
    EXPECT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 50.0f);
    EXPECT_NE(PlayerPrefs::Trouble(), "");
    EXPECT_FALSE(PlayerPrefs::SetInt("level", 6));
    EXPECT_FALSE(HasFileWith(dir, "damaged"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("damaged"), std::string::npos) << lines[0];
    PlayerPrefs::Close();
    faulty_vfs::g_full = false;
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 6);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 50.0f);
    EXPECT_EQ(PlayerPrefs::Trouble(), "");
}

// A child plays on a full disk and is killed, once after space came back and once while
// the disk is still full; what the next start reads must hold every write it made.
TEST_F(PrefsTest, WritesMadeOnAFullDiskSurviveAKill) {
    for (bool spaceBack : {true, false}) {
        SCOPED_TRACE(spaceBack ? "killed after space returned" : "killed while the disk was full");
        PlayerPrefs::SetInt("level", 5);
        PlayerPrefs::SetFloat("coins", 50.0f);
        PlayerPrefs::Close();
        Child c = RunChild([&] {
            if (!PlayerPrefs::Open(dir)) return "not opened";
            faulty_vfs::g_full = true;
            if (PlayerPrefs::SetInt("level", 6) || PlayerPrefs::SetFloat("coins", 80.0f)) return "a write said durable";
            PlayerPrefs::SetInt("level", 7);
            if (spaceBack) {
                faulty_vfs::g_full = false;
                if (!PlayerPrefs::Retry() || PlayerPrefs::PendingWrites() != 0) return "not landed";
            }
            return "w";
        });
        EXPECT_EQ(c.reply, "w");
        Kill(c);
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 80.0f);
        EXPECT_EQ(PlayerPrefs::Trouble(), "");
        EXPECT_FALSE(HasFileWith(dir, "-pending"));  // applied once, not again at every start
    }
}

// Forks, drops root when the tests run as root (root writes anywhere), and reports what
// the store could do in a folder it may only read.
TEST_F(PrefsTest, ReadOnlyFolderStillLoadsTheStore) {
    PlayerPrefs::SetInt("level", 5);
    PlayerPrefs::SetFloat("coins", 50.0f);
    PlayerPrefs::Close();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    Child c = RunChild([&] {
        if (geteuid() == 0 && setuid(65534) != 0) return std::string("cannot drop root");
        std::string r = std::to_string(PlayerPrefs::Open(dir));
        r += " " + std::to_string(PlayerPrefs::GetInt("level"));
        r += " " + std::to_string((int)PlayerPrefs::GetFloat("coins"));
        r += " " + std::to_string(PlayerPrefs::SetInt("level", 6));
        r += " " + std::to_string(!PlayerPrefs::Trouble().empty());
        r += " " + std::to_string(PlayerPrefs::GetInt("level"));
        return r;
    });
    Kill(c);
    chmod(dir.c_str(), 0755);
    // opened, level, coins, the write durable?, trouble shown?, level the game goes on with
    EXPECT_EQ(c.reply, "1 5 50 0 1 6");
    EXPECT_FALSE(HasFileWith(dir, "damaged"));
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 5);
}

// Stray things where SQLite keeps its journal files: the store is read as it is, writes
// wait, and they land once the stray thing is gone.
TEST_F(PrefsTest, StrayEntryNextToTheStoreIsTroubleNotDamage) {
    for (const char* stray : {"-wal", "-shm"}) {
        SCOPED_TRACE(stray);
        for (int i = 0; i < 30; ++i) PlayerPrefs::SetInt("k" + std::to_string(i), i);
        PlayerPrefs::Close();
        const std::string p = dir + "/" + PlayerPrefs::kFileName + stray;
        ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
        std::vector<std::string> lines;
        Log::SetSink([&](const std::string& l) { lines.push_back(l); });
        EXPECT_TRUE(PlayerPrefs::Open(dir));
        for (int i = 0; i < 30; ++i) EXPECT_EQ(PlayerPrefs::GetInt("k" + std::to_string(i), -1), i);
        EXPECT_FALSE(PlayerPrefs::SetInt("level", 3));
        EXPECT_FALSE(HasFileWith(dir, "damaged"));
        EXPECT_EQ(lines.size(), 1u);
        ASSERT_EQ(rmdir(p.c_str()), 0);
        EXPECT_TRUE(PlayerPrefs::SetInt("level", 4));
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("level"), 4);
        EXPECT_EQ(PlayerPrefs::GetInt("k29"), 29);
        Log::SetSink(nullptr);
    }
}

// 600 keys over a few leaf pages; one page in the middle is overwritten. Every key whose
// text is not on that page must come back, and the message must say how many did.
TEST_F(PrefsTest, StoreWithOneDamagedPageKeepsTheKeysOnTheOthers) {
    auto key = [](int i) {
        char b[16];
        std::snprintf(b, sizeof b, "key%04d", i);
        return std::string(b);
    };
    {
        PrefsBatch all;
        for (int i = 0; i < 600; ++i) PlayerPrefs::SetInt(key(i), i * 3);
    }
    PlayerPrefs::Close();
    const std::string file = dir + "/" + PlayerPrefs::kFileName;
    std::string bytes = ReadAll(file);
    ASSERT_GE(bytes.size(), 100u);
    size_t page = (size_t)((unsigned char)bytes[16] << 8 | (unsigned char)bytes[17]);
    size_t victim = 0;
    for (size_t off = page; off + page <= bytes.size(); off += page) {
        std::string content = bytes.substr(off, page);
        if (content[0] == 0x0a && content.find(key(0)) == std::string::npos &&
            content.find(key(599)) == std::string::npos)
            victim = off;  // a leaf of the key index, neither the first nor the last
    }
    ASSERT_NE(victim, 0u);
    std::vector<bool> lost(600);
    int expectKept = 0;
    for (int i = 0; i < 600; ++i) {
        lost[i] = bytes.substr(victim, page).find(key(i)) != std::string::npos;
        expectKept += !lost[i];
    }
    ASSERT_LT(expectKept, 600);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((std::streamoff)victim);
        f << std::string(page, '\x55');
    }
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept " + std::to_string(expectKept) + " keys"), std::string::npos) << lines[0];
    for (int i = 0; i < 600; ++i)
        if (!lost[i]) {
            EXPECT_EQ(PlayerPrefs::GetInt(key(i), -1), i * 3) << key(i);
        }
    Reopen();  // kept in the fresh file, not only in memory
    EXPECT_EQ(PlayerPrefs::GetInt(key(599), -1), 599 * 3);
    EXPECT_TRUE(HasFileWith(dir, "damaged"));
}

TEST_F(PrefsTest, SecondProcessOnTheSameFolderIsRefused) {
    PlayerPrefs::Close();
    Child c = RunChild([&] { return PlayerPrefs::Open(dir) && PlayerPrefs::SetInt("coins", 130) ? "w" : "x"; });
    ASSERT_EQ(c.reply, "w");
    const pid_t pid = c.pid;
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::LockedBy(), (long)pid);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::to_string(pid)), std::string::npos) << lines[0];
    EXPECT_FALSE(PlayerPrefs::SetInt("coins", 120));  // nothing of this one reaches the file
    Kill(c);
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 130);
    EXPECT_EQ(PlayerPrefs::LockedBy(), 0);
}

TEST_F(PrefsTest, WalFromAnotherStoreIsSetAsideNotApplied) {
    PlayerPrefs::SetInt("level", 5);
    PlayerPrefs::Close();
    // Another store, killed while open so its WAL is left behind.
    const std::string other = MakeTempDir();
    Child c = RunChild([&] {
        // The first write makes the store file itself; the next one goes to its WAL.
        return PlayerPrefs::Open(other) && PlayerPrefs::SetInt("level", 8) && PlayerPrefs::SetInt("level", 9) ? "w"
                                                                                                              : "x";
    });
    ASSERT_EQ(c.reply, "w");
    Kill(c);
    const std::string file = std::string("/") + PlayerPrefs::kFileName;
    ASSERT_FALSE(ReadAll(other + file + "-wal").empty());
    { std::ofstream(dir + file + "-wal", std::ios::binary) << ReadAll(other + file + "-wal"); }
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(HasFileWith(dir, "-wal.foreign-"));
    EXPECT_EQ(PlayerPrefs::Trouble(), "");
    (void)std::system(("rm -rf '" + other + "'").c_str());
}

// ---- a fresh folder's store -----------------------------------------------------------

// A first start's set-up: many keys in one batch.
constexpr int kSetUpKeys = 60;
bool WriteSetUp() {
    PrefsBatch b;
    for (int n = 0; n < kSetUpKeys; ++n) PlayerPrefs::SetInt("key" + std::to_string(n), n + 1);
    PlayerPrefs::SetFloat("coins", 0.5f);
    return b.Commit();
}

int g_writesLeft = 0;
void StopAtWrite(const char*) {
    if (--g_writesLeft == 0) ReplyAndWait("stopped");
}

TEST_F(PrefsTest, AFreshFolderHasNoStoreFileUntilItsFirstWrite) {
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"prefs.lock"});
    EXPECT_EQ(PlayerPrefs::GetInt("level", 3), 3);
    Reopen();  // opening and closing write nothing either
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"prefs.lock"});
    ASSERT_TRUE(WriteSetUp());
    EXPECT_EQ(FileRows(dir).size(), (size_t)kSetUpKeys + 1);
    EXPECT_FALSE(HasFileWith(dir, "-new"));
    // The store made in one step is an ordinary one: later writes, reopening, its id.
    EXPECT_TRUE(PlayerPrefs::SetInt("level", 2));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("key59"), 60);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir + "/" + PlayerPrefs::kFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    auto text = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = (const char*)sqlite3_column_text(st, 0);
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(text("PRAGMA journal_mode"), "wal");
    EXPECT_NE(text("PRAGMA user_version"), "0");
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
    sqlite3_close_v2(db);
}

// A first start killed at each write of its store's making, then once its set-up has been
// answered as saved: the next start finds no store at all (and sets up as a first start), or
// the whole set-up; never a part of it.
TEST_F(PrefsTest, AFirstStartKilledAnywhereLeavesNoStoreOrTheWholeSetUp) {
    PlayerPrefs::Close();
    bool answered = false;
    for (int stopAt = 1; !answered && stopAt < 100; ++stopAt) {
        SCOPED_TRACE("killed at write " + std::to_string(stopAt));
        const std::string fresh = MakeTempDir();
        Child c = RunChild([&] {
            if (!PlayerPrefs::Open(fresh)) return "not opened";
            g_writesLeft = stopAt;
            faulty_vfs::g_beforeWrite = StopAtWrite;
            return WriteSetUp() ? "saved" : "not saved";
        });
        ASSERT_TRUE(c.reply == "stopped" || c.reply == "saved") << c.reply;
        answered = c.reply == "saved";
        Kill(c);
        ASSERT_TRUE(PlayerPrefs::Open(fresh));
        EXPECT_EQ(PlayerPrefs::All().size(), answered ? (size_t)kSetUpKeys + 1 : 0u);
        EXPECT_EQ(PlayerPrefs::Trouble(), "");
        if (!answered) {
            EXPECT_TRUE(WriteSetUp());  // a first start again, and this one lands
            PlayerPrefs::Close();
            ASSERT_TRUE(PlayerPrefs::Open(fresh));
            EXPECT_EQ(PlayerPrefs::All().size(), (size_t)kSetUpKeys + 1);
            EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0.5f);
        }
        EXPECT_FALSE(HasFileWith(fresh, "-new"));
        PlayerPrefs::Close();
        (void)std::system(("rm -rf '" + fresh + "'").c_str());
    }
    EXPECT_TRUE(answered);
    ASSERT_TRUE(PlayerPrefs::Open(dir));
}

// What a start killed while its new store was not yet in place leaves beside it (written in
// full, torn, or not a database at all) is not the save: the folder is still a fresh one.
TEST_F(PrefsTest, AStoreLeftHalfMadeIsNotTakenForTheSave) {
    const std::string other = MakeTempDir();
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(other));
    ASSERT_TRUE(PlayerPrefs::SetInt("stale", 1));
    PlayerPrefs::Close();
    const std::string whole = ReadAll(other + "/" + PlayerPrefs::kFileName);
    ASSERT_GT(whole.size(), 1000u);
    for (const std::string& left : {whole, whole.substr(0, 1000), std::string("not a database")}) {
        SCOPED_TRACE(std::to_string(left.size()) + " bytes left");
        { std::ofstream(dir + "/" + PlayerPrefs::kFileName + "-new", std::ios::binary) << left; }
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        EXPECT_TRUE(PlayerPrefs::All().empty());
        EXPECT_TRUE(PlayerPrefs::SetInt("level", 1));
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        EXPECT_EQ(FileRows(dir), std::vector<std::string>{"level i 1"});
        EXPECT_FALSE(HasFileWith(dir, "-new"));
        PlayerPrefs::Close();
        ::unlink((dir + "/" + PlayerPrefs::kFileName).c_str());
    }
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    (void)std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(PrefsTest, AFirstWriteOnAFullDiskWaitsAndMakesTheStoreWhenSpaceReturns) {
    Log::SetSink([](const std::string&) {});
    faulty_vfs::g_full = true;
    EXPECT_FALSE(WriteSetUp());
    EXPECT_NE(PlayerPrefs::Trouble(), "");
    EXPECT_EQ(PlayerPrefs::GetInt("key0"), 1);  // the game plays on with what it wrote
    EXPECT_FALSE(HasFileWith(dir, "prefs.db-new"));
    EXPECT_EQ(FileRows(dir), std::vector<std::string>{});
    PlayerPrefs::Close();  // the last try at quit fails too; the writes wait in the side file
    faulty_vfs::g_full = false;
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_EQ(PlayerPrefs::Trouble(), "");
    EXPECT_EQ(FileRows(dir).size(), (size_t)kSetUpKeys + 1);
    EXPECT_FALSE(HasFileWith(dir, "-pending"));
    EXPECT_FALSE(HasFileWith(dir, "-new"));
}

// A value written again as it is commits nothing; a value that differs in its bits does
// (-0 after 0), and so does the other slot of the key.
TEST_F(PrefsTest, AWriteOfTheValueAlreadyHeldCommitsNothing) {
    g_flushes = 0;
    PlayerPrefs::SetWriteHook(&CountFlush);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        bool isFloat;
        int i;
        float f;
        int commits;  // file writes so far
    };
    const std::vector<Step> steps = {
        {false, 2, 0, 1},    {false, 2, 0, 1},    {true, 0, 2.0f, 2}, {true, 0, 2.0f, 2}, {true, 0, 0.0f, 3},
        {true, 0, -0.0f, 4}, {true, 0, -0.0f, 4}, {true, 0, nan, 5},  {true, 0, nan, 5},  {false, 3, 0, 6},
    };
    for (size_t n = 0; n < steps.size(); ++n) {
        const Step& st = steps[n];
        EXPECT_TRUE(st.isFloat ? PlayerPrefs::SetFloat("level", st.f) : PlayerPrefs::SetInt("level", st.i)) << n;
        EXPECT_EQ(g_flushes, st.commits) << "after step " << n;
    }
    // Inside a batch the slot's value is the batch's own so far: back to the saved value
    // after a change is a write, and it lands.
    {
        PrefsBatch b;
        PlayerPrefs::SetInt("level", 5);
        PlayerPrefs::SetInt("level", 3);
        PlayerPrefs::SetInt("houses", 0);
    }
    EXPECT_EQ(g_flushes, 7);
    const std::vector<std::string> rows = FileRows(dir);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "level i 3"), rows.end());
    {
        PrefsBatch b;  // nothing changes: nothing to commit
        PlayerPrefs::SetInt("level", 3);
        PlayerPrefs::SetInt("houses", 0);
        EXPECT_TRUE(b.Commit());
    }
    EXPECT_EQ(g_flushes, 7);
    PlayerPrefs::SetWriteHook(nullptr);
    // While writes wait, the same value again is no second write, and it is not called saved.
    Log::SetSink([](const std::string&) {});
    faulty_vfs::g_full = true;
    EXPECT_FALSE(PlayerPrefs::SetInt("level", 6));
    EXPECT_FALSE(PlayerPrefs::SetInt("level", 6));
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);
    faulty_vfs::g_full = false;
    EXPECT_TRUE(PlayerPrefs::Retry());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 6);
    EXPECT_EQ(PlayerPrefs::GetInt("houses", -1), 0);
    float f = PlayerPrefs::GetFloat("level");
    EXPECT_TRUE(std::isnan(f));
}

}  // namespace

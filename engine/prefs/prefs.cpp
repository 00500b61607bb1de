#include "engine/prefs/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/log.h"

const char* PlayerPrefs::kFileName = "prefs.db";

namespace {

struct Store {
    sqlite3* db = nullptr;
    std::string path;  // "" when in memory
    sqlite3_stmt* getInt = nullptr;
    sqlite3_stmt* getFloat = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setFloat = nullptr;
    sqlite3_stmt* has = nullptr;
    bool explicitlyOpened = false;
};

Store& S() {
    static Store s;
    return s;
}

void finalizeAll(Store& s) {
    for (sqlite3_stmt** st : {&s.getInt, &s.getFloat, &s.setInt, &s.setFloat, &s.has}) {
        if (*st) sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
    s.path.clear();
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// mkdir -p
bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::string cur;
    size_t i = 0;
    while (i <= dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        cur = dir.substr(0, j);
        if (!cur.empty() && !exists(cur) && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets up one connection on `path`; on failure returns SQLite's reason and leaves nothing open.
bool setup(Store& s, const std::string& file, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) sqlite3_close_v2(db);
        return false;
    }
    s.db = db;
    sqlite3_busy_timeout(db, 2000);
    // WAL with a full sync on every commit: each autocommitted write is on disk when
    // sqlite3_step returns, without the cost of rewriting the main file each time.
    const char* init =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        // A float is kept as its 32-bit pattern: SQLite's REAL would turn -0 into 0 and NaN
        // into NULL, and a store must give back exactly what it was given.
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, i INTEGER, fbits INTEGER) WITHOUT ROWID;";
    char* err = nullptr;
    rc = sqlite3_exec(db, init, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) {
        // A file can open and still be torn inside; reading it through once tells.
        sqlite3_stmt* chk = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &chk, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(chk);
            if (rc == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(chk, 0);
                std::string r = t ? (const char*)t : "";
                if (r != "ok") {
                    why = "integrity check failed: " + r;
                    rc = SQLITE_CORRUPT;
                } else {
                    rc = SQLITE_OK;
                }
            }
            sqlite3_finalize(chk);
        }
    }
    if (rc == SQLITE_OK) {
        struct {
            sqlite3_stmt** st;
            const char* sql;
        } stmts[] = {
            {&s.getInt, "SELECT i FROM prefs WHERE key = ?1"},
            {&s.getFloat, "SELECT fbits FROM prefs WHERE key = ?1"},
            {&s.setInt, "INSERT INTO prefs(key, i) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET i = excluded.i"},
            {&s.setFloat, "INSERT INTO prefs(key, fbits) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET fbits = excluded.fbits"},
            {&s.has, "SELECT i IS NOT NULL, fbits IS NOT NULL FROM prefs WHERE key = ?1"},
        };
        for (auto& x : stmts) {
            rc = sqlite3_prepare_v3(db, x.sql, -1, SQLITE_PREPARE_PERSISTENT, x.st, nullptr);
            if (rc != SQLITE_OK) break;
        }
    }
    if (rc != SQLITE_OK) {
        if (why.empty()) why = err ? err : sqlite3_errmsg(db);
        if (err) sqlite3_free(err);
        finalizeAll(s);
        return false;
    }
    s.path = file == ":memory:" ? "" : file;
    return true;
}

std::string asideName(const std::string& file) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = file + ".damaged-" + stamp;
    std::string name = base;
    for (int n = 2; exists(name) || exists(name + "-wal"); ++n) name = base + "-" + std::to_string(n);
    return name;
}

void openMemory(Store& s) {
    std::string why;
    setup(s, ":memory:", why);
}

Store& ready() {
    Store& s = S();
    if (!s.db) openMemory(s);
    return s;
}

void reportWriteError(Store& s, const std::string& key) {
    Log::Once("prefs: could not write \"" + key + "\" to " + (s.path.empty() ? "memory" : s.path) + ": " +
              sqlite3_errmsg(s.db));
}

}  // namespace

std::string PlayerPrefs::DefaultDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/giantfall";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/giantfall";
}

bool PlayerPrefs::Open(const std::string& dir) {
    Store& s = S();
    finalizeAll(s);
    std::string d = dir.empty() ? DefaultDir() : dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (!makeDirs(d)) {
        Log::Error("prefs: cannot create the save folder " + d + "; progress is kept in memory only");
        openMemory(s);
        return false;
    }
    std::string file = d + "/" + kFileName;
    std::string why;
    if (setup(s, file, why)) return true;

    // Never delete a save: move the damaged file (and its journal) aside and start over.
    std::string aside = asideName(file);
    bool moved = std::rename(file.c_str(), aside.c_str()) == 0;
    for (const char* ext : {"-wal", "-shm"})
        if (exists(file + ext)) std::rename((file + ext).c_str(), (aside + ext).c_str());
    const std::string reason = why;
    why.clear();
    if (moved && setup(s, file, why)) {
        Log::Error("prefs: the save file " + file + " could not be read (" + reason + "); moved it to " + aside +
                   " and started a fresh store");
        return true;
    }
    Log::Error("prefs: the save file " + file + " could not be read or replaced (" + reason +
               "); progress is kept in memory only");
    openMemory(s);
    return false;
}

void PlayerPrefs::Close() { finalizeAll(S()); }

bool PlayerPrefs::isOpen() { return S().db && !S().path.empty(); }

const std::string& PlayerPrefs::path() { return S().path; }

namespace {
// Runs a one-row SELECT of `key`; returns the row's statement positioned on it or null.
sqlite3_stmt* lookup(sqlite3_stmt* st, const std::string& key) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), (int)key.size(), SQLITE_TRANSIENT);
    return sqlite3_step(st) == SQLITE_ROW ? st : nullptr;
}
}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    Store& s = ready();
    int v = defaultValue;
    if (sqlite3_stmt* st = lookup(s.getInt, key))
        if (sqlite3_column_type(st, 0) != SQLITE_NULL) v = (int)sqlite3_column_int64(st, 0);
    sqlite3_reset(s.getInt);
    return v;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    Store& s = ready();
    float v = defaultValue;
    if (sqlite3_stmt* st = lookup(s.getFloat, key))
        if (sqlite3_column_type(st, 0) != SQLITE_NULL) {
            uint32_t bits = (uint32_t)sqlite3_column_int64(st, 0);
            std::memcpy(&v, &bits, sizeof v);
        }
    sqlite3_reset(s.getFloat);
    return v;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store& s = ready();
    sqlite3_reset(s.setInt);
    sqlite3_bind_text(s.setInt, 1, key.data(), (int)key.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.setInt, 2, value);
    if (sqlite3_step(s.setInt) != SQLITE_DONE) reportWriteError(s, key);
    sqlite3_reset(s.setInt);
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Store& s = ready();
    sqlite3_reset(s.setFloat);
    sqlite3_bind_text(s.setFloat, 1, key.data(), (int)key.size(), SQLITE_TRANSIENT);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    sqlite3_bind_int64(s.setFloat, 2, (sqlite3_int64)bits);
    if (sqlite3_step(s.setFloat) != SQLITE_DONE) reportWriteError(s, key);
    sqlite3_reset(s.setFloat);
}

namespace {
void hasSlots(const std::string& key, bool& i, bool& f) {
    Store& s = ready();
    i = f = false;
    if (sqlite3_stmt* st = lookup(s.has, key)) {
        i = sqlite3_column_int(st, 0) != 0;
        f = sqlite3_column_int(st, 1) != 0;
    }
    sqlite3_reset(s.has);
}
}  // namespace

bool PlayerPrefs::HasKey(const std::string& key) {
    bool i, f;
    hasSlots(key, i, f);
    return i || f;
}
bool PlayerPrefs::HasInt(const std::string& key) {
    bool i, f;
    hasSlots(key, i, f);
    return i;
}
bool PlayerPrefs::HasFloat(const std::string& key) {
    bool i, f;
    hasSlots(key, i, f);
    return f;
}

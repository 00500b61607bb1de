#include "engine/prefs/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"

const char* PlayerPrefs::kFileName = "prefs.db";

namespace {

struct Slots {
    bool hasInt = false, hasFloat = false;
    int i = 0;
    float f = 0;
};

// The whole store is mirrored in memory: reads never touch SQLite, writes go to the file
// first and then to the mirror. One process owns a save folder at a time.
// One write: the key, which slot, and the value (a float as its bit pattern).
struct Op {
    std::string key;
    bool isFloat = false;
    sqlite3_int64 v = 0;
};
using Group = std::vector<Op>;

struct Store {
    sqlite3* db = nullptr;
    std::string path;  // "" when in memory
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setFloat = nullptr;
    std::unordered_map<std::string, Slots> mirror;
    PlayerPrefs::WriteHook afterWrite = nullptr;
    int batchDepth = 0;
    Group batch;                  // writes of the open batch, not yet committed
    std::vector<Group> pending;   // committed groups that could not be written, oldest first
    std::string trouble;          // why they could not; "" while saving works
    long lockedBy = 0;
};

Store& S() {
    static Store s;
    return s;
}

void finalizeAll(Store& s) {
    for (sqlite3_stmt** st : {&s.setInt, &s.setFloat}) {
        if (*st) sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
    s.path.clear();
    s.mirror.clear();
    s.batch.clear();
    s.pending.clear();
    s.trouble.clear();
}

float floatFromBits(sqlite3_int64 v) {
    uint32_t bits = (uint32_t)v;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

sqlite3_int64 bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (sqlite3_int64)bits;
}

// Reads every row into the mirror; also proves the file is readable through.
int loadAll(Store& s) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(s.db, "SELECT key, i, fbits FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = (const char*)sqlite3_column_text(st, 0);
        std::string key(k ? k : "", (size_t)sqlite3_column_bytes(st, 0));
        Slots& slot = s.mirror[key];
        if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
            slot.hasInt = true;
            slot.i = (int)sqlite3_column_int64(st, 1);
        }
        if (sqlite3_column_type(st, 2) != SQLITE_NULL) {
            slot.hasFloat = true;
            slot.f = floatFromBits(sqlite3_column_int64(st, 2));
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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
    // sqlite3_step returns, without the cost of rewriting the main file each time. The
    // browser's file system has no shared memory for a WAL index; a rollback journal
    // does the same job there.
    const char* init =
#ifdef __EMSCRIPTEN__
        "PRAGMA journal_mode=DELETE;"
#else
        "PRAGMA journal_mode=WAL;"
#endif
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
            {&s.setInt, "INSERT INTO prefs(key, i) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET i = excluded.i"},
            {&s.setFloat,
             "INSERT INTO prefs(key, fbits) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET fbits = excluded.fbits"},
        };
        for (auto& x : stmts) {
            rc = sqlite3_prepare_v3(db, x.sql, -1, SQLITE_PREPARE_PERSISTENT, x.st, nullptr);
            if (rc != SQLITE_OK) break;
        }
    }
    if (rc == SQLITE_OK) rc = loadAll(s);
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

// SQLite's message, on one line.
std::string reasonOf(sqlite3* db) {
    std::string r = db ? sqlite3_errmsg(db) : "no store";
    for (char& c : r)
        if (c == '\n' || c == '\r') c = ' ';
    return r;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Writes the groups in one transaction; on failure nothing of them is in the file.
bool writeGroups(Store& s, const std::vector<Group>& groups, std::string& why) {
    if (!s.db) {
        why = "no store";
        return false;
    }
    bool ok = exec(s.db, "BEGIN IMMEDIATE");
    for (size_t g = 0; ok && g < groups.size(); ++g)
        for (const Op& op : groups[g]) {
            sqlite3_stmt* st = op.isFloat ? s.setFloat : s.setInt;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, op.key.data(), (int)op.key.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, op.v);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
            if (!ok) break;
        }
    if (ok) ok = exec(s.db, "COMMIT");
    if (!ok) {
        why = reasonOf(s.db);
        if (!sqlite3_get_autocommit(s.db)) exec(s.db, "ROLLBACK");
        return false;
    }
    if (s.afterWrite && !s.path.empty()) s.afterWrite();
    return true;
}

void enterTrouble(Store& s, const std::string& why) {
    if (s.trouble.empty())
        Log::Error("prefs: progress cannot be saved to " + (s.path.empty() ? std::string("memory") : s.path) + " (" +
                   why + "); later writes are kept in memory and saved when possible");
    s.trouble = why;
}

// Writes every pending group, oldest first, in one transaction.
bool flushPending(Store& s) {
    if (s.pending.empty()) return true;
    std::string why;
    if (!writeGroups(s, s.pending, why)) {
        enterTrouble(s, why);
        return false;
    }
    size_t n = 0;
    for (auto& g : s.pending) n += g.size();
    s.pending.clear();
    if (!s.trouble.empty())
        Log::Info("prefs: saving works again; " + std::to_string(n) + " pending writes saved to " + s.path);
    s.trouble.clear();
    return true;
}

// A finished group: durable now, or queued behind the ones already waiting.
bool commitGroup(Store& s, Group g) {
    if (!g.empty()) s.pending.push_back(std::move(g));
    return flushPending(s);
}

void applyToMirror(Store& s, const Op& op) {
    Slots& slot = s.mirror[op.key];
    if (op.isFloat) {
        slot.hasFloat = true;
        slot.f = floatFromBits(op.v);
    } else {
        slot.hasInt = true;
        slot.i = (int)op.v;
    }
}

bool set(Op op) {
    Store& s = ready();
    applyToMirror(s, op);
    if (s.batchDepth > 0) {
        s.batch.push_back(std::move(op));
        return true;
    }
    return commitGroup(s, Group{std::move(op)});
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

void PlayerPrefs::Close() {
    Store& s = S();
    if (s.batchDepth > 0) {
        // A batch still open at close: its writes are all that is left of it.
        s.batchDepth = 0;
        commitGroup(s, std::move(s.batch));
    }
    flushPending(s);
    finalizeAll(s);
}

void PlayerPrefs::OpenInMemory() {
    finalizeAll(S());
    openMemory(S());
}

bool PlayerPrefs::isOpen() { return S().db && !S().path.empty(); }

const std::string& PlayerPrefs::path() { return S().path; }

namespace {
const Slots* find(const std::string& key) {
    Store& s = ready();
    auto it = s.mirror.find(key);
    return it == s.mirror.end() ? nullptr : &it->second;
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const Slots* v = find(key);
    return v && v->hasInt ? v->i : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const Slots* v = find(key);
    return v && v->hasFloat ? v->f : defaultValue;
}

bool PlayerPrefs::SetInt(const std::string& key, int value) { return set(Op{key, false, value}); }

bool PlayerPrefs::SetFloat(const std::string& key, float value) { return set(Op{key, true, bitsOf(value)}); }

bool PlayerPrefs::HasKey(const std::string& key) {
    const Slots* v = find(key);
    return v && (v->hasInt || v->hasFloat);
}
bool PlayerPrefs::HasInt(const std::string& key) {
    const Slots* v = find(key);
    return v && v->hasInt;
}
bool PlayerPrefs::HasFloat(const std::string& key) {
    const Slots* v = find(key);
    return v && v->hasFloat;
}

void PlayerPrefs::SetWriteHook(WriteHook hook) { S().afterWrite = hook; }

const std::string& PlayerPrefs::Trouble() { return S().trouble; }

int PlayerPrefs::PendingWrites() {
    int n = 0;
    for (auto& g : S().pending) n += (int)g.size();
    return n;
}

bool PlayerPrefs::Retry() { return flushPending(S()); }

long PlayerPrefs::LockedBy() { return S().lockedBy; }

PrefsBatch::PrefsBatch() { ++ready().batchDepth; }

PrefsBatch::~PrefsBatch() {
    if (!done_) Commit();
}

bool PrefsBatch::Commit() {
    if (done_) return result_;
    done_ = true;
    Store& s = S();
    if (s.batchDepth <= 0) return result_ = false;  // the store was closed under the batch
    if (--s.batchDepth > 0) return result_ = true;
    Group g = std::move(s.batch);
    s.batch.clear();
    return result_ = commitGroup(s, std::move(g));
}

// The preference store on SQLite (see prefs.h): every write its own transaction, damage
// salvaged into a fresh store, trouble waited out with the writes pending.
// Sections, in order:
//   helpers               the store's state, value bits, file checks
//   the store's own id    telling our database and WAL from a stranger's
//   the side file of pending writes  writes kept on disk while the store is in trouble
//   connections           opening a database file in a mode, with checks
//   opening and salvage   adopting a connection, saving what a damaged file still holds
//   writing               groups committed in one transaction, pending writes retried
//   PlayerPrefs           open, close and the get/set calls
//   PrefsBatch            several writes as one group
#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"

const char* PlayerPrefs::kFileName = "prefs.db";

// ---- helpers ------------------------------------------------------------------------
namespace {

struct Slots {
    bool hasInt = false, hasFloat = false;
    int i = 0;
    float f = 0;
};
using Mirror = std::unordered_map<std::string, Slots>;

// One write: the key, which slot, and the value (a float as its bit pattern).
struct Op {
    std::string key;
    bool isFloat = false;
    sqlite3_int64 v = 0;
};
using Group = std::vector<Op>;

// The whole store is mirrored in memory: reads never touch SQLite, writes go to the file
// first and then to the mirror. One process owns a save folder at a time (the lock file).
struct Store {
    sqlite3* db = nullptr;
    bool writable = false;    // db takes writes (false while read-only or in memory for trouble)
    std::string path;         // the file in use; "" when in memory
    std::string dir, target;  // the folder and file asked for; "" for a memory store
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setFloat = nullptr;
    sqlite3_stmt* stamp = nullptr;  // marks every transaction with the store's id
    Mirror mirror;
    PlayerPrefs::WriteHook afterWrite = nullptr;
    int batchDepth = 0;
    Group batch;                 // writes of the open batch, not yet committed
    std::vector<Group> pending;  // committed groups that could not be written, oldest first
    bool sideOk = true;          // the side file took every pending group so far
    bool blind = false;          // the file exists but nothing of it could be read: never write over it
    bool unborn = false;         // no file yet: the first write makes it whole (see makeWhole)
    std::string trouble;         // why they could not; "" while saving works
    long lockedBy = 0;
    int lockFd = -1;
};

Store& S() {
    static Store s;
    return s;
}

std::string oneLine(std::string r) {
    for (char& c : r)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

std::string reasonOf(sqlite3* db) { return oneLine(db ? sqlite3_errmsg(db) : "no store"); }

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void closeDb(Store& s) {
    for (sqlite3_stmt** st : {&s.setInt, &s.setFloat, &s.stamp}) {
        if (*st) sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
    s.writable = false;
    s.path.clear();
}

void releaseLock(Store& s) {
    if (s.lockFd >= 0) ::close(s.lockFd);  // closing drops the flock
    s.lockFd = -1;
}

void finalizeAll(Store& s) {
    closeDb(s);
    releaseLock(s);
    s.dir.clear();
    s.target.clear();
    s.mirror.clear();
    s.batch.clear();
    s.pending.clear();
    s.sideOk = true;
    s.blind = false;
    s.unborn = false;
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

void applyToMirror(Mirror& m, const Op& op) {
    Slots& slot = m[op.key];
    if (op.isFloat) {
        slot.hasFloat = true;
        slot.f = floatFromBits(op.v);
    } else {
        slot.hasInt = true;
        slot.i = (int)op.v;
    }
}

// The two slots of a row as writes, so a salvaged or loaded row can be replayed.
void rowOps(sqlite3_stmt* st, Group& out) {
    const char* k = (const char*)sqlite3_column_text(st, 0);
    std::string key(k ? k : "", (size_t)sqlite3_column_bytes(st, 0));
    if (sqlite3_column_type(st, 1) != SQLITE_NULL) out.push_back({key, false, sqlite3_column_int64(st, 1)});
    if (sqlite3_column_type(st, 2) != SQLITE_NULL) out.push_back({key, true, sqlite3_column_int64(st, 2)});
}

bool isDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

bool isRegular(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

std::string stampedName(const std::string& base, const char* what) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string first = base + "." + what + "-" + stamp;
    std::string name = first;
    for (int n = 2; exists(name) || exists(name + "-wal") || exists(name + "-shm"); ++n)
        name = first + "-" + std::to_string(n);
    return name;
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

std::string readPrefix(const std::string& p, size_t n) {
    std::ifstream f(p, std::ios::binary);
    std::string out(n, '\0');
    f.read(&out[0], (std::streamsize)n);
    out.resize((size_t)f.gcount());
    return out;
}

// ---- the store's own id -------------------------------------------------------------
// A store keeps a random id in the database header (user_version) and writes it again in
// every transaction, so every commit a WAL holds carries a copy of page 1 with the id.
// A WAL whose commits carry another id (or none) was written for another file.

uint32_t headerId(const std::string& file, uint32_t& pageSize) {
    std::string h = readPrefix(file, 100);
    if (h.size() < 100 || h.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) return 0;
    const unsigned char* p = (const unsigned char*)h.data();
    pageSize = (uint32_t)p[16] << 8 | p[17];
    if (pageSize == 1) pageSize = 65536;
    return be32(p + 60);
}

// True when the WAL next to `file` holds commits that were not written for it.
bool walIsForeign(const std::string& file) {
    uint32_t pageSize = 0;
    uint32_t id = headerId(file, pageSize);
    if (id == 0) return false;  // an older store, or one torn while being created: nothing to compare with
    std::ifstream w(file + "-wal", std::ios::binary);
    unsigned char hdr[32];
    if (!w.read((char*)hdr, sizeof hdr)) return false;  // SQLite ignores a WAL without a header
    uint32_t magic = be32(hdr);
    if (magic != 0x377f0682 && magic != 0x377f0683) return false;
    uint32_t walPage = be32(hdr + 8);
    if (walPage != pageSize) return true;
    std::vector<unsigned char> frame(24 + walPage);
    bool anyFrame = false, ourPage1 = false;
    while (w.read((char*)frame.data(), (std::streamsize)frame.size())) {
        if (std::memcmp(frame.data() + 8, hdr + 16, 8) != 0) break;  // salts differ: the rest is stale
        anyFrame = true;
        if (be32(frame.data()) == 1) {
            if (be32(frame.data() + 24 + 60) != id) return true;
            ourPage1 = true;
        }
    }
    return anyFrame && !ourPage1;
}

// ---- the side file of pending writes -------------------------------------------------
// Text, one write a line: "i|f HEXKEY VALUE", and "c" closing each group. A group without
// its "c" was cut off by a crash and is dropped.

std::string sidePath(const Store& s) { return s.target + "-pending"; }

std::string hexOf(const std::string& k) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : k) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

bool unhex(const std::string& h, std::string& out) {
    if (h.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            char c = h[j];
            int n = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (n < 0) return false;
            v = v * 16 + n;
        }
        out += (char)v;
    }
    return true;
}

bool appendSide(Store& s, const Group& g) {
    if (s.target.empty() || !s.sideOk) return false;
    std::string text;
    for (const Op& op : g)
        text += std::string(op.isFloat ? "f " : "i ") + hexOf(op.key) + " " + std::to_string(op.v) + "\n";
    text += "c\n";
    int fd = ::open(sidePath(s).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == (ssize_t)text.size() && ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    // A side file missing a group would replay a wrong history; stop using it.
    if (!ok) s.sideOk = false;
    return ok;
}

std::vector<Group> readSide(const std::string& p) {
    std::vector<Group> out;
    std::ifstream f(p);
    std::string line;
    Group g;
    while (std::getline(f, line)) {
        if (line == "c") {
            out.push_back(std::move(g));
            g.clear();
            continue;
        }
        char kind = 0;
        char hex[8200];
        long long v = 0;
        Op op;
        if (line.size() > 8000 || std::sscanf(line.c_str(), "%c %8199s %lld", &kind, hex, &v) != 3 ||
            (kind != 'i' && kind != 'f') || !unhex(hex, op.key))
            break;  // a torn tail
        op.isFloat = kind == 'f';
        op.v = v;
        g.push_back(std::move(op));
    }
    return out;
}

void dropSide(Store& s) {
    if (s.target.empty()) return;
    const std::string p = sidePath(s);
    if (exists(p) && ::unlink(p.c_str()) != 0) {
        // Replaying it later would undo newer writes; an empty one replays nothing.
        int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    s.sideOk = true;
}

// ---- connections ---------------------------------------------------------------------

enum class Mode { ReadWrite, ReadOnly, Immutable };
enum class Outcome { Ok, Damage, Trouble };

struct Conn {
    sqlite3* db = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setFloat = nullptr;
    sqlite3_stmt* stamp = nullptr;
    Mirror mirror;
    std::string why;
    void close() {
        for (sqlite3_stmt* st : {setInt, setFloat, stamp})
            if (st) sqlite3_finalize(st);
        if (db) sqlite3_close_v2(db);
        std::string keep = std::move(why);
        *this = Conn{};
        why = std::move(keep);
    }
};

std::string uriOf(const std::string& file) {
    std::string u = "file:";
    for (unsigned char c : file) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            u += b;
        } else {
            u += (char)c;
        }
    }
    return u + "?immutable=1";
}

// Runs `sql` expecting a single text row; returns SQLite's code.
int singleText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? (const char*)t : "";
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

Outcome fail(Conn& c, int rc) {
    if (c.why.empty()) c.why = c.db ? reasonOf(c.db) : oneLine(sqlite3_errstr(rc));
    c.close();
    return isDamage(rc) ? Outcome::Damage : Outcome::Trouble;
}

// A float is kept as its 32-bit pattern: SQLite's REAL would turn -0 into 0 and NaN into
// NULL, and a store must give back exactly what it was given.
const char* const kTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, i INTEGER, fbits INTEGER) WITHOUT ROWID;";
const char* const kSetInt = "INSERT INTO prefs(key, i) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET i = excluded.i";
const char* const kSetFloat =
    "INSERT INTO prefs(key, fbits) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET fbits = excluded.fbits";

// WAL with a full sync on every commit: each transaction is on disk when COMMIT returns,
// without the cost of rewriting the main file each time. The browser's file system has no
// shared memory for a WAL index; a rollback journal does the same job there.
#ifdef __EMSCRIPTEN__
const char* const kJournal = "DELETE";
#else
const char* const kJournal = "WAL";
#endif

// The store's own id (see above): random, never 0.
uint32_t freshId() {
    std::random_device rd;
    uint32_t id = 0;
    while (id == 0) id = rd() & 0x7fffffff;
    return id;
}

Outcome connect(const std::string& file, Mode mode, Conn& c) {
    c = Conn{};
    int flags = mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    std::string name = file;
    if (mode == Mode::Immutable) {
        flags |= SQLITE_OPEN_URI;
        name = uriOf(file);
    }
    int rc = sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr);
    if (rc != SQLITE_OK) return fail(c, rc);
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_busy_timeout(c.db, 2000);
    if (mode == Mode::ReadWrite) {
        const std::string init = std::string("PRAGMA journal_mode=") + kJournal + ";PRAGMA synchronous=FULL;" + kTable;
        rc = sqlite3_exec(c.db, init.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(c, rc);
    }
    // A file can open and still be torn inside; reading it through once tells.
    std::string check;
    rc = singleText(c.db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(c, rc);
    if (check != "ok") {
        c.why = oneLine("integrity check failed: " + check);
        return fail(c, SQLITE_CORRUPT);
    }
    if (mode == Mode::ReadWrite) {
        std::string idText;
        rc = singleText(c.db, "PRAGMA user_version", idText);
        if (rc != SQLITE_OK) return fail(c, rc);
        uint32_t id = (uint32_t)std::strtoul(idText.c_str(), nullptr, 10);
        if (id == 0) {
            id = freshId();
            std::string set = "PRAGMA user_version=" + std::to_string(id);
            rc = sqlite3_exec(c.db, set.c_str(), nullptr, nullptr, nullptr);
            // Straight into the main file: the id is what a WAL found later is measured by.
            if (rc == SQLITE_OK) rc = sqlite3_exec(c.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(c, rc);
        }
        struct {
            sqlite3_stmt** st;
            std::string sql;
        } stmts[] = {
            {&c.setInt, kSetInt},
            {&c.setFloat, kSetFloat},
            {&c.stamp, "PRAGMA user_version=" + std::to_string(id)},
        };
        for (auto& x : stmts) {
            rc = sqlite3_prepare_v3(c.db, x.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, x.st, nullptr);
            if (rc != SQLITE_OK) return fail(c, rc);
        }
    }
    // Reads every row into the mirror; also proves the table is readable through.
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(c.db, "SELECT key, i, fbits FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        // A read-only look at an empty file: nothing was ever saved in it.
        if (mode != Mode::ReadWrite && (rc & 0xff) == SQLITE_ERROR) {
            c.why.clear();
            return Outcome::Ok;
        }
        return fail(c, rc);
    }
    Group row;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        row.clear();
        rowOps(st, row);
        for (const Op& op : row) applyToMirror(c.mirror, op);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(c, rc);
    return Outcome::Ok;
}

// ---- opening and salvage ------------------------------------------------------------
void adopt(Store& s, Conn& c, const std::string& file, bool writable) {
    closeDb(s);
    s.db = c.db;
    s.setInt = c.setInt;
    s.setFloat = c.setFloat;
    s.stamp = c.stamp;
    s.writable = writable;
    s.path = file;
    c = Conn{};
}

// Reads what can still be read of a damaged store, key by key: forward until the first
// unreadable page, then on past it by seeking to ever shorter successors of the last key
// read, and backward from the end for whatever lies beyond.
Group salvageFrom(const std::string& name) {
    Group out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return out;
    }
    std::unordered_map<std::string, bool> seen;
    auto scan = [&](const char* sql, const std::string* bound, std::string& last) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
        if (bound) sqlite3_bind_text(st, 1, bound->data(), (int)bound->size(), SQLITE_TRANSIENT);
        int rows = 0, rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char* k = (const char*)sqlite3_column_text(st, 0);
            std::string key(k ? k : "", (size_t)sqlite3_column_bytes(st, 0));
            last = key;
            ++rows;
            if (seen.emplace(key, true).second) rowOps(st, out);
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE ? -2 : rows;  // -2: reached the end cleanly
    };
    std::string last;
    int got = scan("SELECT key, i, fbits FROM prefs ORDER BY key", nullptr, last);
    if (got != -2 && got != -1) {
        std::string tail;
        scan("SELECT key, i, fbits FROM prefs ORDER BY key DESC", nullptr, tail);
        // Between `last` (the last key read going forward) and the damage lie pages that
        // may still be whole; a seek lands past the damaged one when it starts far enough on.
        // Seeks step through the successors of ever shorter prefixes of `last`, the nearest
        // first, so that little is skipped beyond the damaged cells themselves.
        int budget = 8192;
        while (budget > 0 && !last.empty()) {
            bool moved = false;
            for (size_t len = last.size(); len > 0 && !moved && budget > 0; --len) {
                const std::string prefix = last.substr(0, len);
                const int from = (unsigned char)prefix.back();
                for (int c = from + 1; c <= std::min(from + 16, 0xff) && !moved && budget > 0; ++c, --budget) {
                    std::string probe = prefix;
                    probe.back() = (char)c;
                    std::string next;
                    int n = scan("SELECT key, i, fbits FROM prefs WHERE key >= ?1 ORDER BY key", &probe, next);
                    if (n == -2) {
                        budget = 0;
                        moved = true;
                    } else if (n > 0) {
                        last = next;
                        moved = true;
                    }
                }
            }
            if (!moved) break;
        }
    }
    sqlite3_close_v2(db);
    return out;
}

// With its WAL first; the bare file when that gives nothing (a damaged WAL index, say).
Group salvage(const std::string& file) {
    Group out = salvageFrom(file);
    return out.empty() ? salvageFrom(uriOf(file)) : out;
}

void openMemory(Store& s) {
    closeDb(s);
    Conn c;
    connect(":memory:", Mode::ReadWrite, c);
    adopt(s, c, "", true);
}

Store& ready() {
    Store& s = S();
    if (!s.db) openMemory(s);
    return s;
}

void enterTrouble(Store& s, const std::string& why) {
    if (s.trouble.empty())
        Log::Error("prefs: progress cannot be saved to " + (s.target.empty() ? std::string("memory") : s.target) +
                   " (" + why + "); later writes wait and are saved as soon as it can");
    s.trouble = why;
}

// A store in memory that stands in for a file it cannot use: its writes wait.
void memoryInTrouble(Store& s, const std::string& why) {
    openMemory(s);
    s.writable = false;
    s.trouble = why;
}

// Moves the store file and its WAL and shared-memory files to `aside`; true when the main
// file went (the others follow it when present).
bool moveAside(const std::string& file, const std::string& aside) {
    bool moved = std::rename(file.c_str(), aside.c_str()) == 0;
    for (const char* ext : {"-wal", "-shm"})
        if (exists(file + ext)) std::rename((file + ext).c_str(), (aside + ext).c_str());
    return moved;
}

// Sets a WAL that was not written for this store aside, with its index; applied it
// would replace values with another store's.
void checkWal(const std::string& file) {
    if (!isRegular(file + "-wal") || !walIsForeign(file)) return;
    std::string aside = stampedName(file + "-wal", "foreign");
    bool ok = std::rename((file + "-wal").c_str(), aside.c_str()) == 0;
    if (ok && isRegular(file + "-shm")) std::rename((file + "-shm").c_str(), (aside + "-shm").c_str());
    Log::Error(ok ? "prefs: " + file + "-wal was not written for this store; set it aside as " + aside
                  : "prefs: " + file +
                        "-wal was not written for this store and cannot be moved; the store is read-only");
}

// Anything but a plain file where SQLite keeps its journal makes the store unwritable.
std::string strayNextTo(const std::string& file) {
    for (const char* ext : {"-wal", "-shm", "-journal"})
        if (exists(file + ext) && !isRegular(file + ext)) return file + ext + " is not a plain file";
    return "";
}

// Opens the target for writing (the usual case), else for reading only. Returns false only
// when nothing of the file could be read; on a damaged file, salvages and starts afresh.
bool attach(Store& s) {
    const std::string& file = s.target;
    checkWal(file);
    Conn c;
    std::string stray = strayNextTo(file);
    Outcome o = stray.empty() ? connect(file, Mode::ReadWrite, c) : Outcome::Trouble;
    if (!stray.empty()) c.why = stray;
    if (o == Outcome::Ok) {
        s.mirror = std::move(c.mirror);
        adopt(s, c, file, true);
        return true;
    }
    if (o == Outcome::Damage) {
        const std::string reason = c.why;
        Group kept = salvage(file);
        std::string aside = stampedName(file, "damaged");
        if (moveAside(file, aside) && connect(file, Mode::ReadWrite, c) == Outcome::Ok) {
            adopt(s, c, file, true);
            s.mirror.clear();
            for (const Op& op : kept) applyToMirror(s.mirror, op);
            if (!kept.empty()) s.pending.insert(s.pending.begin(), kept);
            Log::Error("prefs: the save file " + file + " was damaged (" + reason + "); kept " +
                       std::to_string(s.mirror.size()) + " keys in a fresh store and moved the damaged file to " +
                       aside);
            return true;
        }
        // Cannot replace it: play on what could be read, and keep writes pending.
        closeDb(s);
        s.mirror.clear();
        for (const Op& op : kept) applyToMirror(s.mirror, op);
        enterTrouble(s, "the save file is damaged and cannot be replaced: " + reason);
        return !kept.empty();
    }
    // Trouble: never move a healthy file; read it as it is.
    const std::string why = c.why;
    for (Mode m : {Mode::ReadOnly, Mode::Immutable}) {
        if (!stray.empty() && m == Mode::ReadOnly) continue;  // SQLite would trip over the stray file too
        if (connect(file, m, c) == Outcome::Ok) {
            s.mirror = std::move(c.mirror);
            adopt(s, c, file, false);
            enterTrouble(s, why);
            return true;
        }
    }
    enterTrouble(s, why);
    return false;
}

// ---- writing ------------------------------------------------------------------------
// Every write of the groups, in their order, inside a transaction the caller opened.
bool stepOps(sqlite3_stmt* setInt, sqlite3_stmt* setFloat, const std::vector<Group>& groups) {
    for (const Group& g : groups)
        for (const Op& op : g) {
            sqlite3_stmt* st = op.isFloat ? setFloat : setInt;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, op.key.data(), (int)op.key.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, op.v);
            const bool ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
            if (!ok) return false;
        }
    return true;
}

// Writes the groups in one transaction; on failure nothing of them is in the file.
bool writeGroups(Store& s, const std::vector<Group>& groups, std::string& why) {
    bool ok = exec(s.db, "BEGIN IMMEDIATE") && stepOps(s.setInt, s.setFloat, groups);
    if (ok && s.stamp) {
        ok = sqlite3_step(s.stamp) == SQLITE_DONE;
        sqlite3_reset(s.stamp);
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

// A save folder with nothing of a store in it yet.
bool isFresh(const std::string& file) {
    for (const char* ext : {"", "-wal", "-shm", "-journal"})
        if (exists(file + ext)) return false;
    return true;
}

// The directory entry of a file just renamed into place, made durable. Best effort, as
// SQLite does for its own journals: a file system that cannot sync a folder still renames.
void syncFolder(const std::string& dir) {
#ifndef __EMSCRIPTEN__
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
#else
    (void)dir;
#endif
}

// A whole store holding the groups, written under a side name ("prefs.db-new"), made
// durable, then moved into place by one rename (the folder's entry synced after it). A crash
// leaves either no store at all (the folder is fresh again: a leftover side file is
// replaced by the next try) or the whole store, never a store half set up. Nobody can see the
// side file before it is whole, so it is written without journal or syncs: two syncs in
// all, where setting a store up through SQLite's own steps (the file, its journal mode, the
// table, the id, then the first commit) takes a dozen. Returns "" on success, else why not.
std::string writeWhole(const std::string& dir, const std::string& file, const std::vector<Group>& groups) {
    const std::string side = file + "-new";
    for (const char* ext : {"", "-journal", "-wal", "-shm"}) ::unlink((side + ext).c_str());
    sqlite3* db = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setFloat = nullptr;
    const std::string init = "PRAGMA journal_mode=MEMORY;PRAGMA synchronous=OFF;BEGIN;" + std::string(kTable) +
                             "PRAGMA user_version=" + std::to_string(freshId()) + ";";
    bool ok = sqlite3_open_v2(side.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              exec(db, init.c_str()) && sqlite3_prepare_v2(db, kSetInt, -1, &setInt, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kSetFloat, -1, &setFloat, nullptr) == SQLITE_OK &&
              stepOps(setInt, setFloat, groups) && exec(db, "COMMIT");
    // Last, the journal mode every later connection finds in the file; set once the rows are
    // in the file itself, so nothing of them can be left behind in a log.
    std::string mode;
    if (ok) ok = singleText(db, (std::string("PRAGMA journal_mode=") + kJournal).c_str(), mode) == SQLITE_OK;
    for (char& ch : mode) ch = (char)std::toupper((unsigned char)ch);
    ok = ok && mode == kJournal;
    std::string why = ok ? "" : reasonOf(db);
    for (sqlite3_stmt* st : {setInt, setFloat})
        if (st) sqlite3_finalize(st);
    if (sqlite3_close_v2(db) != SQLITE_OK && ok) {
        ok = false;
        why = "cannot close " + side;
    }
    if (ok) {
        int fd = ::open(side.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fdatasync(fd) == 0;
        if (!ok) why = oneLine("cannot write " + side + ": " + std::strerror(errno));
        if (fd >= 0) ::close(fd);
    }
    if (ok && std::rename(side.c_str(), file.c_str()) != 0) {
        ok = false;
        why = oneLine("cannot move " + side + " into place: " + std::strerror(errno));
    }
    if (ok) syncFolder(dir);
    for (const char* ext : {"-journal", "-wal", "-shm"}) ::unlink((side + ext).c_str());
    if (!ok) ::unlink(side.c_str());
    return why;
}

bool flushPending(Store& s);

// Every pending write is in the file now.
void landed(Store& s) {
    size_t n = 0;
    for (auto& g : s.pending) n += g.size();
    s.pending.clear();
    dropSide(s);
    if (!s.trouble.empty())
        Log::Info("prefs: saving works again; " + std::to_string(n) + " pending writes saved to " + s.path);
    s.trouble.clear();
}

// The first write to a fresh folder: the store is made whole with every write waiting, then
// opened like any other.
bool makeWhole(Store& s) {
    if (s.pending.empty()) {
        s.trouble.clear();
        return true;
    }
    if (!isFresh(s.target) || !strayNextTo(s.target).empty()) {
        // Something came to be where the store goes: it is opened the usual way.
        s.unborn = false;
        s.writable = false;
        return flushPending(s);
    }
    std::string why =
        makeDirs(s.dir) ? writeWhole(s.dir, s.target, s.pending) : "cannot create the save folder " + s.dir;
    if (why.empty()) {
        // In place and whole: from now on the store is this file, whatever opening it says.
        s.unborn = false;
        s.writable = false;
        Conn c;
        if (connect(s.target, Mode::ReadWrite, c) != Outcome::Ok) {
            // Its writes are in it; they stay pending only to be written again (same values,
            // same order) once it opens.
            enterTrouble(s, c.why);
            return false;
        }
        adopt(s, c, s.target, true);
        landed(s);
        if (s.afterWrite) s.afterWrite();
        return true;
    }
    enterTrouble(s, why);
    return false;
}

// Writes every pending group, oldest first, in one transaction.
bool flushPending(Store& s) {
    if (s.pending.empty() && s.trouble.empty()) return true;
    if (s.blind) return false;
    if (s.unborn) return makeWhole(s);
    if (!s.writable) {
        if (s.target.empty()) return false;
        // Space or access may be back: try the file for writing again, keeping what the
        // game sees (the file as it was read plus the pending writes).
        Conn c;
        if (!makeDirs(s.dir) || !strayNextTo(s.target).empty()) return false;
        checkWal(s.target);
        if (connect(s.target, Mode::ReadWrite, c) != Outcome::Ok) {
            if (!c.why.empty()) s.trouble = c.why;
            return false;
        }
        adopt(s, c, s.target, true);
    }
    if (s.pending.empty()) {
        s.trouble.clear();
        return true;
    }
    std::string why;
    if (!writeGroups(s, s.pending, why)) {
        enterTrouble(s, why);
        return false;
    }
    landed(s);
    return true;
}

// A finished group: durable now, or queued behind the ones already waiting.
bool commitGroup(Store& s, Group g) {
    if (g.empty()) return flushPending(s);
    if (!s.target.empty() && !s.trouble.empty()) appendSide(s, g);
    bool wasFine = s.trouble.empty();
    s.pending.push_back(std::move(g));
    if (flushPending(s)) return true;
    // It failed just now: the side file has not seen this group or anything before it.
    if (wasFine)
        for (const Group& p : s.pending) appendSide(s, p);
    return false;
}

// The slot already holds exactly this value (the mirror is the file, then the writes waiting,
// then the open batch, in order).
bool holds(const Mirror& m, const Op& op) {
    auto it = m.find(op.key);
    if (it == m.end()) return false;
    const Slots& slot = it->second;
    return op.isFloat ? slot.hasFloat && bitsOf(slot.f) == op.v : slot.hasInt && (sqlite3_int64)slot.i == op.v;
}

bool set(Op op) {
    Store& s = ready();
    // A write that changes nothing adds nothing to commit: whatever put the value there lands
    // first (it is in the file, waiting, or earlier in this batch), so every state a crash can
    // leave is the same with it or without it. Its answer is the store's: durable unless
    // writes are waiting.
    if (holds(s.mirror, op)) return s.batchDepth > 0 || flushPending(s);
    applyToMirror(s.mirror, op);
    if (s.batchDepth > 0) {
        s.batch.push_back(std::move(op));
        return true;
    }
    return commitGroup(s, Group{std::move(op)});
}

// One process per save folder: an advisory lock held for the life of the store. Another
// program holding it means two games writing one save, the last writer winning.
bool lockFolder(Store& s, const std::string& dir) {
#ifdef __EMSCRIPTEN__
    (void)s, (void)dir;
    return true;  // the page guards against a second tab itself
#else
    const std::string p = dir + "/prefs.lock";
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // a folder nobody can write to: no second writer either
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = {0};
        ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        ::close(fd);
        s.lockedBy = n > 0 ? std::strtol(buf, nullptr, 10) : -1;
        return false;
    }
    std::string pid = std::to_string((long)::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // the holder's id is only for the message; the lock itself is what counts
    }
    s.lockFd = fd;
    return true;
#endif
}

}  // namespace

// ---- PlayerPrefs --------------------------------------------------------------------
std::string PlayerPrefs::DefaultDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/giantfall";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/giantfall";
}

bool PlayerPrefs::Open(const std::string& dir) {
    Store& s = S();
    finalizeAll(s);
    s.lockedBy = 0;
    std::string d = dir.empty() ? DefaultDir() : dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (!makeDirs(d)) {
        Log::Error("prefs: cannot create the save folder " + d + "; progress is kept in memory only");
        memoryInTrouble(s, "cannot create the save folder " + d);
        s.dir = d;
        s.target = d + "/" + kFileName;
        s.sideOk = false;
        return false;
    }
    if (!lockFolder(s, d)) {
        Log::Error("prefs: the save folder " + d + " is in use by process " + std::to_string(s.lockedBy) +
                   "; only one copy of the game can use a save folder (close the other, or start this one with "
                   "--save-dir FOLDER)");
        memoryInTrouble(s, "the save folder is in use by process " + std::to_string(s.lockedBy));
        return false;
    }
    s.dir = d;
    s.target = d + "/" + kFileName;
    // A save that does not exist yet loses nothing by waiting; one that exists but cannot
    // be read at all is worth stopping for. A folder without one stays without until the
    // first write, which makes the store whole in one step (makeWhole).
    bool ok = true;
    if (isFresh(s.target)) {
        openMemory(s);
        s.unborn = true;
    } else {
        ok = attach(s) || !exists(s.target);
    }
    if (!s.db) {
        const std::string why = s.trouble;
        memoryInTrouble(s, why);
        if (exists(s.target)) {
            // Writing a fresh game over a save that merely could not be read would lose it.
            s.blind = true;
            s.sideOk = false;
        }
    }
    // Writes made while the store could not be written wait in the side file.
    const std::string side = sidePath(s);
    if (isRegular(side)) {
        std::vector<Group> groups = readSide(side);
        size_t n = 0;
        for (const Group& g : groups) {
            for (const Op& op : g) applyToMirror(s.mirror, op);
            n += g.size();
        }
        s.pending.insert(s.pending.end(), groups.begin(), groups.end());
        if (s.trouble.empty()) {
            if (flushPending(s))
                Log::Info("prefs: saved " + std::to_string(n) + " writes that were waiting in " + side);
        } else {
            // Still cannot write: what is in the side file already stays there.
        }
    } else if (!s.pending.empty()) {
        flushPending(s);  // the keys salvaged from a damaged file
    }
    return ok;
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

std::vector<PlayerPrefs::Entry> PlayerPrefs::All() {
    std::vector<Entry> out;
    for (const auto& [key, v] : ready().mirror)
        if (v.hasInt || v.hasFloat) out.push_back({key, v.hasInt, v.hasFloat, v.i, v.f});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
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

// ---- PrefsBatch ---------------------------------------------------------------------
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

// The preference store in the browser. SQLite writes its files into the page's memory;
// the folder they live in is mounted on IndexedDB (IDBFS), which only persists when the
// page asks it to copy. Every file sync SQLite makes at the end of a committed write is
// therefore passed on as a copy request, so a write survives a reload or a killed tab
// just as it survives a killed process on the desktop.
#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "engine/platform/web/web_platform.h"
#include "engine/prefs/prefs.h"

namespace {

sqlite3_vfs g_vfs;
sqlite3_vfs* g_base = nullptr;

struct File {
    sqlite3_file base;     // our methods
    sqlite3_file* real;    // the default VFS's file, allocated right after this struct
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f) {
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    WebPlatform::RequestStoreSync();
    return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xWrite(real(f), b, n, o); }
int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
int xSync(sqlite3_file* f, int flags) {
    int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK) WebPlatform::RequestStoreSync();
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1 only: no shared memory in a page. The library is built to hold its lock for
// the connection's lifetime, which keeps the write-ahead log's index in the heap instead.
const sqlite3_io_methods kMethods = {
    1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* w = reinterpret_cast<File*>(f);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    std::memset(w->real, 0, (size_t)g_base->szOsFile);
    int rc = g_base->xOpen(g_base, name, w->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set, whatever xOpen returned.
    w->base.pMethods = w->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    int rc = g_base->xDelete(g_base, name, syncDir);
    WebPlatform::RequestStoreSync();
    return rc;
}
int xAccess(sqlite3_vfs*, const char* n, int f, int* r) { return g_base->xAccess(g_base, n, f, r); }
int xFullPathname(sqlite3_vfs*, const char* n, int sz, char* out) { return g_base->xFullPathname(g_base, n, sz, out); }
void* xDlOpen(sqlite3_vfs*, const char* n) { return g_base->xDlOpen(g_base, n); }
void xDlError(sqlite3_vfs*, int n, char* m) { g_base->xDlError(g_base, n, m); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_base->xDlSym(g_base, h, s); }
void xDlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int xSleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return g_base->xCurrentTime(g_base, t); }
int xGetLastError(sqlite3_vfs*, int n, char* m) { return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, m) : 0; }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_base->xCurrentTimeInt64(g_base, t); }

// Before main(): the store is opened during start-up, before the platform runs.
[[maybe_unused]] const bool installed = [] {
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base) return false;
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = (int)sizeof(File) + g_base->szOsFile;
    g_vfs.mxPathname = g_base->mxPathname;
    g_vfs.zName = "giantfall-web";
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_vfs.xDlOpen = xDlOpen;
    g_vfs.xDlError = xDlError;
    g_vfs.xDlSym = xDlSym;
    g_vfs.xDlClose = xDlClose;
    g_vfs.xRandomness = xRandomness;
    g_vfs.xSleep = xSleep;
    g_vfs.xCurrentTime = xCurrentTime;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.xCurrentTimeInt64 = g_base->iVersion >= 2 && g_base->xCurrentTimeInt64 ? xCurrentTimeInt64 : nullptr;
    if (!g_vfs.xCurrentTimeInt64) g_vfs.iVersion = 1;
    return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}();

}  // namespace

void WebPlatform::RequestStoreSync() {
    EM_ASM({ if (Module.gfSyncStore) Module.gfSyncStore(); });
}

// The page's view of the store (window.giantfall.store): what a player's browser holds.
extern "C" EMSCRIPTEN_KEEPALIVE int gf_web_store_get_int(const char* key, int fallback) {
    return PlayerPrefs::GetInt(key, fallback);
}
extern "C" EMSCRIPTEN_KEEPALIVE void gf_web_store_set_int(const char* key, int value) { PlayerPrefs::SetInt(key, value); }
extern "C" EMSCRIPTEN_KEEPALIVE int gf_web_store_has(const char* key) { return PlayerPrefs::HasKey(key) ? 1 : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE float gf_web_store_get_float(const char* key) { return PlayerPrefs::GetFloat(key); }

#pragma once
// A SQLite file system that passes everything to the real one and, on request, fails
// every write the way a full disk does. Installed as the default, so the store under test
// needs no hook of its own: it meets the fault exactly where a device would put it.
#include <sqlite3.h>

#include <cstring>

namespace faulty_vfs {

inline bool g_full = false;  // every write and truncate answers "disk full", and no file may grow
// Called before every write with the file's name: a test can stop a process right there.
inline void (*g_beforeWrite)(const char* file) = nullptr;

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
    const char* name;    // SQLite keeps it valid until the file is closed
};

inline sqlite3_vfs* Real() {
    static sqlite3_vfs* real = sqlite3_vfs_find("unix");
    return real;
}

inline sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

inline int Close(sqlite3_file* f) { return R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK; }
inline int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), b, n, o); }
inline int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (g_beforeWrite) g_beforeWrite(reinterpret_cast<File*>(f)->name ? reinterpret_cast<File*>(f)->name : "");
    return g_full ? SQLITE_FULL : R(f)->pMethods->xWrite(R(f), b, n, o);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 n) {
    return g_full ? SQLITE_FULL : R(f)->pMethods->xTruncate(R(f), n);
}
inline int Sync(sqlite3_file* f, int fl) { return R(f)->pMethods->xSync(R(f), fl); }
inline int Size(sqlite3_file* f, sqlite3_int64* n) { return R(f)->pMethods->xFileSize(R(f), n); }
inline int Lock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
inline int Unlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
inline int Check(sqlite3_file* f, int* o) { return R(f)->pMethods->xCheckReservedLock(R(f), o); }
inline int Control(sqlite3_file* f, int op, void* a) { return R(f)->pMethods->xFileControl(R(f), op, a); }
inline int Sector(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
inline int Device(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
// A full disk cannot grow the shared-memory file either; SQLite calls that an I/O error.
inline int ShmMap(sqlite3_file* f, int p, int s, int e, void volatile** m) {
    if (g_full && e) {
        int rc = R(f)->pMethods->xShmMap(R(f), p, s, 0, m);
        return rc == SQLITE_OK && *m ? rc : SQLITE_IOERR_SHMSIZE;
    }
    return R(f)->pMethods->xShmMap(R(f), p, s, e, m);
}
inline int ShmLock(sqlite3_file* f, int o, int n, int fl) { return R(f)->pMethods->xShmLock(R(f), o, n, fl); }
inline void ShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
inline int ShmUnmap(sqlite3_file* f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); }

inline const sqlite3_io_methods kMethods = {2,       Close,      Read,     Write,   Truncate, Sync,   Size,
                                            Lock,    Unlock,     Check,    Control, Sector,   Device, ShmMap,
                                            ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr};

inline int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->name = name;
    std::memset(file->real, 0, (size_t)Real()->szOsFile);
    int rc = Real()->xOpen(Real(), name, file->real, flags, out);
    f->pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
inline int Delete(sqlite3_vfs*, const char* n, int s) { return Real()->xDelete(Real(), n, s); }
inline int Access(sqlite3_vfs*, const char* n, int fl, int* o) { return Real()->xAccess(Real(), n, fl, o); }
inline int FullPath(sqlite3_vfs*, const char* n, int sz, char* o) { return Real()->xFullPathname(Real(), n, sz, o); }
inline void* DlOpen(sqlite3_vfs*, const char* n) { return Real()->xDlOpen(Real(), n); }
inline void DlError(sqlite3_vfs*, int n, char* m) { Real()->xDlError(Real(), n, m); }
inline void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return Real()->xDlSym(Real(), h, s); }
inline void DlClose(sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); }
inline int Random(sqlite3_vfs*, int n, char* o) { return Real()->xRandomness(Real(), n, o); }
inline int Sleep(sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); }
inline int Now(sqlite3_vfs*, double* t) { return Real()->xCurrentTime(Real(), t); }
inline int LastError(sqlite3_vfs*, int n, char* o) { return Real()->xGetLastError(Real(), n, o); }
inline int Now64(sqlite3_vfs*, sqlite3_int64* t) { return Real()->xCurrentTimeInt64(Real(), t); }

// Makes the faulty file system the default for every connection opened from now on.
inline void Install() {
    static sqlite3_vfs vfs = {2,
                              (int)sizeof(File) + Real()->szOsFile,
                              Real()->mxPathname,
                              nullptr,
                              "faulty",
                              nullptr,
                              Open,
                              Delete,
                              Access,
                              FullPath,
                              DlOpen,
                              DlError,
                              DlSym,
                              DlClose,
                              Random,
                              Sleep,
                              Now,
                              LastError,
                              Now64,
                              nullptr,
                              nullptr,
                              nullptr};
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace faulty_vfs

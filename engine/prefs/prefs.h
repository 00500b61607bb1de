#pragma once
// The persistent preference store: integers and floats by string key, on SQLite.
// A key has two separate slots, one integer and one float, so a value written with
// SetFloat never hides an integer written earlier under the same key (the coin balance
// of older saves relies on that). Every write is its own durable transaction unless a
// PrefsBatch groups several into one; a write of the value a slot already holds changes
// nothing and commits nothing. A fresh folder gets its store file with the first write,
// made whole in one step: a crash at any point leaves no store or the whole of it.
//
// Damage and trouble are told apart. Only a file SQLite reports as not a database or as
// corrupt is damage: the keys that can still be read are copied into a fresh store and
// the damaged file is moved aside (never deleted). Everything else (a full disk, a
// read-only file or folder, a lock held by another program, a stray file where the
// journal belongs) is trouble: the store is left where it is, opened read-only when it
// can be read at all, and every later write waits in a pending journal (in memory, and
// in a side file when one can be written). The pending writes are retried on each write
// and on Retry(), and land in their order as soon as the trouble ends.
#include <string>
#include <vector>

class PlayerPrefs {
public:
    // Opens (or creates) the store in `dir`, creating the folder when needed. Returns
    // false when no file store could be used (the store then lives in memory and is in
    // trouble, see Trouble()) or when another process holds the folder (see LockedBy()).
    static bool Open(const std::string& dir);
    // Tries the pending writes one last time, then closes and releases the folder.
    static void Close();
    // A fresh, empty store in memory only: a test's clean slate, or a run that must not
    // touch the disk. (Without any Open the store is also in memory, shared by the process.)
    // Writes to it count as kept: memory is all it was asked for.
    static void OpenInMemory();
    static bool isOpen();
    // The store file in use ("" while in memory).
    static const std::string& path();
    // $XDG_DATA_HOME/giantfall, else ~/.local/share/giantfall.
    static std::string DefaultDir();
    static const char* kFileName;  // "prefs.db"

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    // The value is readable at once whatever happens. The result is true when it is
    // durable (it survives the process being killed); false when it waits in the pending
    // journal. Inside a PrefsBatch the result is true when the write joined the batch:
    // the batch's Commit() tells whether it is durable.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    // Either slot holds a value.
    static bool HasKey(const std::string& key);
    static bool HasInt(const std::string& key);
    static bool HasFloat(const std::string& key);
    // Every key with its slots, sorted by key (a replay's copy of the save, its digests).
    struct Entry {
        std::string key;
        bool hasInt = false, hasFloat = false;
        int i = 0;
        float f = 0;
    };
    static std::vector<Entry> All();
    // Same as Retry(): every write is already on disk when it returns, unless in trouble.
    static bool Save() { return Retry(); }

    // Why writes cannot be saved right now, in one line; "" while every write is durable.
    static const std::string& Trouble();
    // Writes waiting in the pending journal.
    static int PendingWrites();
    // Tries the pending writes again (the platform calls this on pause and quit). True when
    // nothing is left pending.
    static bool Retry();
    // The process id holding the save folder when the last Open was refused because of
    // it; 0 otherwise.
    static long LockedBy();

    // Runs after every write to a file store: a platform whose files live in memory until
    // flushed (the browser's) pushes them to persistent storage here.
    using WriteHook = void (*)();
    static void SetWriteHook(WriteHook hook);
};

// Groups writes into one durable transaction: every write inside lands, or none does.
// Reads inside the batch already see its writes. A batch opened while another is open
// joins the outer one: its Commit() returns true and the outermost Commit() decides.
// Commit() returns true when every write of the batch is durable; false when they all
// wait together in the pending journal (they still land together, in order, when the
// trouble ends). A batch that goes out of scope without Commit() commits.
class PrefsBatch {
public:
    PrefsBatch();
    ~PrefsBatch();
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;
    bool Commit();

private:
    bool done_ = false;
    bool result_ = false;
};

#pragma once
// The persistent preference store: integers and floats by string key, on SQLite.
// A key has two separate slots, one integer and one float, so a value written with
// SetFloat never hides an integer written earlier under the same key (the coin balance
// of older saves relies on that). Every write is its own durable transaction: once
// SetInt/SetFloat returns, the value survives the process being killed.
#include <string>

class PlayerPrefs {
public:
    // Opens (or creates) the store in `dir`, creating the folder when needed. A file that
    // is not a readable store is moved aside (never deleted) and a fresh one is started.
    // Returns false only when no file store could be used; the store then lives in memory.
    static bool Open(const std::string& dir);
    static void Close();
    // A fresh, empty store in memory only: a test's clean slate, or a run that must not
    // touch the disk. (Without any Open the store is also in memory, shared by the process.)
    static void OpenInMemory();
    static bool isOpen();
    // The store file in use ("" while in memory).
    static const std::string& path();
    // $XDG_DATA_HOME/giantfall, else ~/.local/share/giantfall.
    static std::string DefaultDir();
    static const char* kFileName;  // "prefs.db"

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    // Either slot holds a value.
    static bool HasKey(const std::string& key);
    static bool HasInt(const std::string& key);
    static bool HasFloat(const std::string& key);
    // Kept for the engine's usual API; every write is already on disk when it returns.
    static void Save() {}

    // Runs after every write to a file store: a platform whose files live in memory until
    // flushed (the browser's) pushes them to persistent storage here.
    using WriteHook = void (*)();
    static void SetWriteHook(WriteHook hook);
};

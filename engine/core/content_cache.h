#pragma once
// The user's cache folder for what the game derives from its content at some cost
// (synthesised sounds, models in a compact binary form): made once per installation, kept
// under a key of the content's own text, and checked whole when read back, so a changed or
// damaged file never stands in for the real thing. Off (nothing read or written) until a
// folder is set; the desktop game sets DefaultFolder().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ContentCache {
void SetFolder(const std::string& dir);
const std::string& folder();
// $XDG_CACHE_HOME/giantfall, else ~/.cache/giantfall ("" when neither is known); on the web
// page, /persist/cache.
std::string DefaultFolder();

// 64-bit FNV-1a over 8-byte words (the tail byte by byte), chained through `seed`.
uint64_t Hash(const void* data, size_t size, uint64_t seed = 1469598103934665603ull);
// The key of what the program draws by code alone (the UI's pictures, a baked font's layout):
// a hash of the executable's build id, so a program built from other code draws them again.
// 0 where the program has no build id: such things are then not kept.
uint64_t ProgramKey();
// Where the platform knows its build better than the executable's notes (the web page: the
// build's hash the page carries), it sets the key here before the first use; 0 leaves it.
void SetProgramKey(uint64_t key);

// What the build itself drew ahead of time and ships beside the program (the web page's
// package holds the UI's pictures and the baked font): the same files as in the cache folder,
// made by this program's own code when it was built, so they are keyed with kShippedProgram
// in place of the program key. Read-only; nothing is looked up there until a folder is set.
constexpr uint64_t kShippedProgram = 1;
void SetShippedFolder(const std::string& dir);
bool ReadShipped(const std::string& kind, const std::string& name, uint64_t key, std::string& bytes);
bool ReadShippedInto(const std::string& kind, const std::string& name, uint64_t key, void* into, size_t size);
// Rewrites every file written to `dir` (the build's folder of shipped files) in the shipped
// form: runs of a repeated 4-byte word stored once (the pictures' empty texels, the font's
// empty coverage), so the page's package holds and copies far fewer bytes. Read back by
// ReadShipped* only; false when a file cannot be rewritten.
bool PackShipped(const std::string& dir);

// The bytes kept for `kind`/`name` under `key`; false when there are none or they do not
// check out (length, key and checksum).
bool Read(const std::string& kind, const std::string& name, uint64_t key, std::string& bytes);
// The same straight into `size` bytes at `into` (false, and `into` not to be used, when the
// kept bytes are not exactly that many or do not check out).
bool ReadInto(const std::string& kind, const std::string& name, uint64_t key, void* into, size_t size);
// Written beside and renamed into place: a reader never sees half a file.
void Write(const std::string& kind, const std::string& name, uint64_t key, const std::string& bytes);
// Called after each file written (the web page copies its folder into the browser's storage).
void SetOnWrite(std::function<void()> written);
}  // namespace ContentCache

/*
 * Keeps derived bytes in files named by kind, name and key, and gives them back only when the
 * header, length and checksum agree. Write puts a header before the bytes, in a temporary file
 * that is then renamed. Reads go through Open, which checks the header, and ReadBody, which fills
 * the caller's buffer and verifies it; the cache folder and the shipped folder share this path.
 * PackShipped turns plain files into a run-length form that ReadBody unpacks. The folders, the
 * write callback and the program key are process-wide state, kept in function statics.
 */
#include "engine/core/content_cache.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <elf.h>
#include <link.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ContentCache {
namespace {
std::string& Folder() {
    static std::string dir;
    return dir;
}
std::string& ShippedFolder() {
    static std::string dir;
    return dir;
}

// Written and read as raw memory, 32 bytes without padding, so numbers are in the machine's own
// byte order. Both forms keep the size and checksum of the unpacked bytes.
struct Header {
    char magic[8] = {'G', 'F', 'C', 'A', 'C', 'H', 'E', '1'};
    uint64_t key = 0;
    uint64_t size = 0;  // of the bytes kept, as read back
    uint64_t checksum = 0;
};
// The shipped form (PackShipped): the same header, then tokens until `size` bytes are made:
// a 32-bit count with the top bit set and one word (the word that many times over), or a
// count without it and that many bytes as they are.
constexpr char kPackedMagic[8] = {'G', 'F', 'C', 'A', 'C', 'H', 'E', 'R'};
constexpr uint32_t kRun = 0x80000000u;

void Pack(const std::string& in, std::string& out) {
    const size_t n = in.size();
    auto word = [&](size_t i) {
        uint32_t w;
        std::memcpy(&w, in.data() + i, 4);
        return w;
    };
    auto put = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    size_t i = 0, literal = 0;  // bytes [literal, i) go out as they are
    auto flush = [&] {
        if (i == literal) return;
        put((uint32_t)(i - literal));
        out.append(in, literal, i - literal);
    };
    while (i + 4 <= n) {
        size_t r = 1;
        while (i + 4 * (r + 1) <= n && r < kRun - 1 && word(i + 4 * r) == word(i)) ++r;
        // A run token costs 8 bytes and may force a further 4-byte count for the literal after it,
        // so three equal words (12 bytes) would gain nothing. Five zero words become 0x80000005
        // and one zero word: 20 bytes in 8.
        if (r >= 4) {
            flush();
            put(kRun | (uint32_t)r);
            put(word(i));
            i += 4 * r;
            literal = i;
        } else {
            // Short runs stay in the pending literal. Skipping all r words loses nothing, since a
            // start inside the run would only find a shorter one.
            i += 4 * r;
        }
    }
    i = n;
    flush();
}
// Makes exactly `size` bytes at `into` from the tokens; false when they do not add up.
bool Unpack(const char* p, size_t n, char* into, size_t size) {
    size_t at = 0, made = 0;
    while (at < n) {
        if (n - at < 4) return false;
        uint32_t t;
        std::memcpy(&t, p + at, 4);
        at += 4;
        if (t & kRun) {
            const size_t count = t & ~kRun;
            // Dividing the room left avoids overflow in count * 4; made never exceeds size, so the
            // subtraction cannot wrap.
            if (n - at < 4 || count > (size - made) / 4) return false;
            for (size_t k = 0; k < count; ++k, made += 4) std::memcpy(into + made, p + at, 4);
            at += 4;
        } else {
            if (t > n - at || t > size - made) return false;
            std::memcpy(into + made, p + at, t);
            at += t;
            made += t;
        }
    }
    return made == size;
}

std::function<void()>& OnWrite() {
    static std::function<void()> f;
    return f;
}

// Key 255 gives "name-00000000000000ff.bin", so entries under different keys lie side by side and
// a changed key misses instead of finding old bytes.
std::string FileOf(const std::string& folder, const std::string& kind, const std::string& name, uint64_t key) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)key);
    return folder + "/" + kind + "/" + name + "-" + hex + ".bin";
}
}  // namespace

void SetFolder(const std::string& dir) { Folder() = dir; }
void SetShippedFolder(const std::string& dir) { ShippedFolder() = dir; }
void SetOnWrite(std::function<void()> written) { OnWrite() = std::move(written); }
const std::string& folder() { return Folder(); }

std::string DefaultFolder() {
#ifdef __EMSCRIPTEN__
    // The web page's folder kept in the browser's storage beside the save (web/pre.js mounts
    // and reads it before the game starts); anywhere else in its memory would be lost.
    return "/persist/cache";
#endif
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/giantfall";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/giantfall";
    return "";
}

// Twenty bytes take two word steps and four byte steps. Chaining calls gives the same result as
// one call over the joined data when the earlier pieces are multiples of 8 bytes long; other
// splits change the steps.
uint64_t Hash(const void* data, size_t size, uint64_t h) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // A word at a time: a cached file of megabytes is checked in a fraction of a millisecond.
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

namespace {
uint64_t& SetKey() {
    static uint64_t key = 0;
    return key;
}
}  // namespace

void SetProgramKey(uint64_t key) { SetKey() = key; }

uint64_t ProgramKey() {
    // The set key is looked at on each call, before the static below, whose search runs once. A
    // search that finds nothing leaves 0.
    if (SetKey()) return SetKey();
    static const uint64_t key = [] {
        uint64_t k = 0;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        // The GNU build-id note of the executable (the first object dl_iterate_phdr lists).
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_NOTE) continue;
                    const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                    const char* end = at + ph.p_memsz;
                    // Notes follow one another as header, name and description, the latter two
                    // padded to 4 bytes: a 5-byte name takes 8. A note that runs past the segment
                    // ends the walk of that segment.
                    while (at + sizeof(ElfW(Nhdr)) <= end) {
                        const auto* n = reinterpret_cast<const ElfW(Nhdr)*>(at);
                        const char* name = at + sizeof(ElfW(Nhdr));
                        const char* desc = name + ((n->n_namesz + 3) & ~3u);
                        if (desc + n->n_descsz > end) break;
                        if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                            n->n_descsz > 0) {
                            *static_cast<uint64_t*>(out) = Hash(desc, n->n_descsz);
                            return 1;
                        }
                        at = desc + ((n->n_descsz + 3) & ~3u);
                    }
                }
                return 1;  // the executable only
            },
            &k);
#endif
        return k;
    }();
    return key;
}

namespace {
// Opens the kept file and reads its header; false when there is none or it is not ours.
bool Open(const std::string& folder, const std::string& kind, const std::string& name, uint64_t key, std::ifstream& f,
          Header& h) {
    if (folder.empty()) return false;
    f.open(FileOf(folder, kind, name, key), std::ios::binary);
    const Header want;
    // The shipped form is read from the shipped folder alone.
    const bool packedToo = &folder == &ShippedFolder();
    // The short-circuit order matters: the fields are compared after a whole header has been read.
    // The 2 GiB limit on size keeps a damaged header from making ReadFrom reserve an absurd
    // amount.
    return f && f.read(reinterpret_cast<char*>(&h), sizeof h) &&
           (std::memcmp(h.magic, want.magic, sizeof h.magic) == 0 ||
            (packedToo && std::memcmp(h.magic, kPackedMagic, sizeof h.magic) == 0)) &&
           h.key == key && h.size <= (uint64_t)1 << 31;
}
// Expects the stream just after the header and room for h.size bytes at `into`. The checksum
// covers the unpacked bytes in both forms. On failure `into` may already be partly written.
bool ReadBody(std::ifstream& f, const Header& h, char* into) {
    if (std::memcmp(h.magic, kPackedMagic, sizeof h.magic) == 0) {
        const std::string packed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        return Unpack(packed.data(), packed.size(), into, (size_t)h.size) && Hash(into, (size_t)h.size) == h.checksum;
    }
    return f.read(into, (std::streamsize)h.size) && f.peek() == std::char_traits<char>::eof() &&
           Hash(into, (size_t)h.size) == h.checksum;
}
bool ReadFrom(const std::string& folder, const std::string& kind, const std::string& name, uint64_t key,
              std::string& bytes) {
    std::ifstream f;
    Header h;
    if (!Open(folder, kind, name, key, f, h)) return false;
    bytes.resize((size_t)h.size);
    if (!ReadBody(f, h, bytes.data())) {
        bytes.clear();
        return false;
    }
    return true;
}
bool ReadIntoFrom(const std::string& folder, const std::string& kind, const std::string& name, uint64_t key, void* into,
                  size_t size) {
    std::ifstream f;
    Header h;
    // Size is compared before ReadBody, which writes h.size bytes and knows nothing of the
    // caller's buffer length.
    return Open(folder, kind, name, key, f, h) && h.size == size && ReadBody(f, h, static_cast<char*>(into));
}
}  // namespace

bool Read(const std::string& kind, const std::string& name, uint64_t key, std::string& bytes) {
    return ReadFrom(Folder(), kind, name, key, bytes);
}
bool ReadInto(const std::string& kind, const std::string& name, uint64_t key, void* into, size_t size) {
    return ReadIntoFrom(Folder(), kind, name, key, into, size);
}
bool ReadShipped(const std::string& kind, const std::string& name, uint64_t key, std::string& bytes) {
    return ReadFrom(ShippedFolder(), kind, name, key, bytes);
}
bool ReadShippedInto(const std::string& kind, const std::string& name, uint64_t key, void* into, size_t size) {
    return ReadIntoFrom(ShippedFolder(), kind, name, key, into, size);
}

bool PackShipped(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".bin") continue;
        std::string whole;
        {
            std::ifstream f(e.path(), std::ios::binary);
            whole.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        }
        Header h;
        if (whole.size() < sizeof h) return false;
        std::memcpy(&h, whole.data(), sizeof h);
        // A file already packed carries the other magic and makes the whole call fail, so this
        // runs once over a fresh folder; files handled before the failure stay packed.
        if (std::memcmp(h.magic, Header().magic, sizeof h.magic) != 0 || whole.size() != sizeof h + h.size)
            return false;
        std::string packed;
        Pack(whole.substr(sizeof h), packed);
        std::memcpy(h.magic, kPackedMagic, sizeof h.magic);
        std::ofstream f(e.path(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(&h), sizeof h);
        f.write(packed.data(), (std::streamsize)packed.size());
        if (!f) return false;
    }
    // A folder that cannot be opened gives no entries and sets ec, so it reports false; an empty
    // folder reports true.
    return !ec;
}

void Write(const std::string& kind, const std::string& name, uint64_t key, const std::string& bytes) {
    if (Folder().empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(Folder() + "/" + kind, ec);
    const std::string file = FileOf(Folder(), kind, name, key), tmp = file + ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return;
        Header h;
        h.key = key;
        h.size = bytes.size();
        h.checksum = Hash(bytes.data(), bytes.size());
        f.write(reinterpret_cast<const char*>(&h), sizeof h);
        f.write(bytes.data(), (std::streamsize)bytes.size());
        if (!f) {
            f.close();
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    // The block above has closed the stream by now. The rename replaces an earlier file of the
    // same name, and the callback runs after it succeeds.
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        std::filesystem::remove(tmp, ec);
    else if (OnWrite())
        OnWrite()();
}
}  // namespace ContentCache

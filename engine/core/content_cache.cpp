#include "engine/core/content_cache.h"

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

struct Header {
    char magic[8] = {'G', 'F', 'C', 'A', 'C', 'H', 'E', '1'};
    uint64_t key = 0;
    uint64_t size = 0;
    uint64_t checksum = 0;
};

std::function<void()>& OnWrite() {
    static std::function<void()> f;
    return f;
}

std::string FileOf(const std::string& kind, const std::string& name, uint64_t key) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)key);
    return Folder() + "/" + kind + "/" + name + "-" + hex + ".bin";
}
}  // namespace

void SetFolder(const std::string& dir) { Folder() = dir; }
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

uint64_t Hash(const void* data, size_t size, uint64_t h) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool Read(const std::string& kind, const std::string& name, uint64_t key, std::string& bytes) {
    if (Folder().empty()) return false;
    std::ifstream f(FileOf(kind, name, key), std::ios::binary);
    Header h, want;
    if (!f || !f.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, want.magic, sizeof h.magic) != 0 ||
        h.key != key || h.size > (uint64_t)1 << 31)
        return false;
    bytes.resize((size_t)h.size);
    if (!f.read(bytes.data(), (std::streamsize)bytes.size()) || f.peek() != std::char_traits<char>::eof() ||
        Hash(bytes.data(), bytes.size()) != h.checksum) {
        bytes.clear();
        return false;
    }
    return true;
}

void Write(const std::string& kind, const std::string& name, uint64_t key, const std::string& bytes) {
    if (Folder().empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(Folder() + "/" + kind, ec);
    const std::string file = FileOf(kind, name, key), tmp = file + ".part";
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
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        std::filesystem::remove(tmp, ec);
    else if (OnWrite())
        OnWrite()();
}
}  // namespace ContentCache

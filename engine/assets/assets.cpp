#include "engine/assets/assets.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {
struct Kind {
    std::map<std::string, std::shared_ptr<void>> byName;
    Assets::Loader loader;
};
std::unordered_map<std::type_index, Kind>& kinds() {
    static std::unordered_map<std::type_index, Kind> k;
    return k;
}
// What the loaders made, in order, numbered from the start of the process.
struct Made {
    size_t number;
    std::type_index type;
    std::string name;
    const void* asset;  // what was made (a name registered over it since is not ours to drop)
};
struct MadeLog {
    std::vector<Made> entries;
    size_t count = 0;
};
MadeLog& madeLog() {
    static MadeLog log;
    return log;
}
}  // namespace

void Assets::put(std::type_index t, const std::string& name, std::shared_ptr<void> a) {
    kinds()[t].byName[name] = std::move(a);
}

std::shared_ptr<void> Assets::get(std::type_index t, const std::string& name) {
    auto it = kinds().find(t);
    if (it == kinds().end()) return nullptr;
    Kind& k = it->second;
    auto a = k.byName.find(name);
    if (a != k.byName.end()) return a->second;
    if (!k.loader) return nullptr;
    // Kept even when empty, so a missing asset is not re-made on every request.
    std::shared_ptr<void> made = k.loader(name);
    k.byName[name] = made;
    madeLog().entries.push_back({madeLog().count++, t, name, made.get()});
    return made;
}

void Assets::setLoader(std::type_index t, Loader l) { kinds()[t].loader = std::move(l); }

std::vector<std::string> Assets::names(std::type_index t) {
    std::vector<std::string> out;
    auto it = kinds().find(t);
    if (it == kinds().end()) return out;
    for (auto& [n, a] : it->second.byName)
        if (a) out.push_back(n);
    return out;
}

std::string Assets::nameOf(std::type_index t, const void* asset) {
    auto it = kinds().find(t);
    if (!asset || it == kinds().end()) return "";
    for (auto& [n, a] : it->second.byName)
        if (a.get() == asset) return n;
    return "";
}

void Assets::Clear() {
    for (auto& [t, k] : kinds()) k.byName.clear();
    madeLog().entries.clear();
}

size_t Assets::made() { return madeLog().count; }

size_t Assets::ReleaseUnusedMadeSince(size_t since) {
    std::vector<Made>& log = madeLog().entries;
    size_t released = 0;
    // An asset held only by another one let go in the same pass goes in the next.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < log.size();) {
            const Made& m = log[i];
            auto& byName = kinds()[m.type].byName;
            auto it = byName.find(m.name);
            const bool ours = it != byName.end() && it->second.get() == m.asset;
            if (m.number < since || (ours && it->second.use_count() > 1)) {
                ++i;
                continue;
            }
            if (ours) {
                byName.erase(it);
                ++released;
                again = true;
            }
            log.erase(log.begin() + (std::ptrdiff_t)i);
        }
    }
    return released;
}

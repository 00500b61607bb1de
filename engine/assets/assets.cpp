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
}

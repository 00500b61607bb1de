/*
 * Small services the rest of the engine leans on: a seeded random generator, line logging, number
 * formatting and parsing, layer names and component type lookup. Every random draw goes through
 * NextBits, and every log line through emit, which holds one mutex. The sink, the seen lines, the
 * layer names and the registry are function-local statics, so each is built on first use and lasts
 * for the whole run.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <unordered_set>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"

// ---------------------------------------------------------------- Random (splitmix64)

void Random::InitState(uint64_t seed) { state_ = seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL; }

uint64_t Random::NextBits() {
    // The state only steps by a constant and the mixing works on a copy, so a seed fixes the whole
    // sequence.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

float Random::value() {
    // 24 random bits over 2^24 - 1, so both 0 and 1 can come out.
    return (float)(NextBits() >> 40) / 16777215.0f;
}

// value() can reach 1, so hi is not excluded as it is in the int overload.
float Random::Range(float lo, float hi) { return lo + (hi - lo) * value(); }

int Random::Range(int lo, int hi) {
    // An empty range returns lo without a draw, leaving the sequence where it was.
    if (hi <= lo) return lo;
    // Widened first because the difference may not fit an int: -2000000000 to 2000000000 spans
    // 4000000000.
    uint64_t span = (uint64_t)((int64_t)hi - (int64_t)lo);
    // For lo 3 and hi 7 the span is 4, the remainder 0 to 3 and the result 3 to 6.
    return (int)((int64_t)lo + (int64_t)(NextBits() % span));
}

// Draws points in the enclosing cube until one falls inside the sphere, which about 52% do. The
// number of draws therefore varies from call to call.
Vector3 Random::insideUnitSphere() {
    for (;;) {
        // Braces guarantee that x, y and z are drawn in this order; parentheses would leave the
        // order to the compiler and could change seeded results.
        Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}
Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}
Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 v = insideUnitSphere();
        // A point almost at the centre has no dependable direction to normalise, so another is
        // drawn.
        if (v.sqrMagnitude() > 1e-6f) return v.normalized();
    }
}

// ---------------------------------------------------------------- Log

// Lines may come from the sound worker or the start-up's loading thread as well as the
// frame: one line at a time, and a sink is never swapped while it runs.
namespace {
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
// Recursive because Once calls emit with the lock already held, and so that a sink may log in
// turn.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex m;
    return m;
}
void emit(const std::string& line) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    if (sink())
        sink()(line);
    else
        std::cerr << line << '\n';
}
}  // namespace

void Log::Info(const std::string& line) { emit(line); }
void Log::Warn(const std::string& line) { emit("warning: " + line); }
void Log::Error(const std::string& line) { emit("error: " + line); }
void Log::Once(const std::string& line) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // Guarded by the lock above; holds every distinct line for the rest of the run.
    static std::unordered_set<std::string> seen;
    if (seen.insert(line).second) emit(line);
}
void Log::SetSink(std::function<void(const std::string&)> s) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    sink() = std::move(s);
}

// ---------------------------------------------------------------- Number text

std::string NumberText(int v) { return std::to_string(v); }
std::string NumberText(long long v) { return std::to_string(v); }

std::string NumberText(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Seven significant digits without trailing zeros: 0.5 stays "0.5", 12345678 becomes
    // "1.234568E+07".
    std::snprintf(buf, sizeof buf, "%.7G", (double)v);
    std::string s = buf;
    // "%G" writes "E+07"; the counters' format is the same apart from "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string Pad2(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

float RoundHalfEven(float v) { return std::nearbyint(v); }  // default rounding mode: to nearest even

bool ParseNumber(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // The number must run to the end of the text, so "12x" fails and out keeps its old value.
    // Leading spaces pass, as strtof skips them.
    if (end == text.c_str() || *end != '\0') return false;
    out = v;
    return true;
}

std::string ShortestFloatText(float v) {
    char buf[64];
    // Whole numbers read best as plain digits ("120", not "1.2e+02").
    if (std::isfinite(v) && std::fabs(v) < 1e9f && v == std::trunc(v)) {
        std::snprintf(buf, sizeof buf, "%.0f", (double)v);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    // Tries more digits until the text reads back equal: 0.15f fails with one digit and stops at
    // "0.15". Nine digits are enough for any finite float.
    for (int prec = 1; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, (double)v);
        if (std::strtof(buf, nullptr) == v) return buf;
    }
    // Reached by NaN, which equals nothing, itself included.
    return buf;
}

// ---------------------------------------------------------------- Layers

namespace {
std::string* layerNames() {
    static std::string names[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    return names;
}
}  // namespace

// When two layers share a name, the lowest index wins.
int LayerMask::NameToLayer(const std::string& name) {
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && layerNames()[i] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) { return layer >= 0 && layer < 32 ? layerNames()[layer] : ""; }
void LayerMask::SetLayerName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) layerNames()[layer] = name;
}
// Unknown names are skipped. "Default" and "TransparentFX" give 1 | 2 = 3 under the built-in
// names; no known name gives 0, not the everything mask of a default LayerMask.
LayerMask LayerMask::GetMask(std::initializer_list<const char*> names) {
    uint32_t v = 0;
    for (const char* n : names) {
        int l = NameToLayer(n);
        if (l >= 0) v |= 1u << l;
    }
    return LayerMask(v);
}

// ---------------------------------------------------------------- Registry

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry r;
    return r;
}
const ComponentType* TypeRegistry::Find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}
ComponentType* TypeRegistry::FindMutable(const std::string& name) {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}
const ComponentType* TypeRegistry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : Find(it->second);
}
// Tries the type_info's address first. One type can have several type_info objects across shared
// libraries, so a miss falls back to type_index, which compares the types themselves.
const ComponentType* TypeRegistry::Find(const std::type_info& t) const {
    auto it = byInfo_.find(&t);
    return it != byInfo_.end() ? it->second : Find(std::type_index(t));
}
std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& kv : types_) out.push_back(kv.first);
    return out;
}

#include "engine/core/behaviour.h"
// core::Install runs this block by the name CoreMisc, so the two names must match.
GF_INSTALL(CoreMisc) { GF_COMPONENT(Transform); }

/*
 * Reads JSON into engine values and refuses anything malformed, so the code that loads animation
 * data need not check types or ranges itself. Each reader takes a label that begins its error
 * message, which tells where in the data the problem lies. Errors end in Fail, and the code relies
 * on it not returning. Vec3 and Rotation read their components through Number, so its checks hold
 * for each of them.
 */
#include "engine/anim/anim_json.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/files.h"

namespace animdata {

// The leading colons pick the global function; without them this one would call itself without
// end.
std::string ContentFile(const std::string& relative) { return ::ContentFile(relative); }

bool ReadText(const std::string& file, std::string& out) { return ReadTextFile(file, out); }

nlohmann::json Parse(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Turns the library's exception into the same kind of failure the other readers give,
        // keeping the byte position.
        Fail("syntax error at byte " + std::to_string(e.byte));
    }
}

// Checked against the type the value fills, not the double JSON reads: 1e39 is a fine
// double and infinity as a float.
float Number(const nlohmann::json& j, const std::string& what) {
    if (!j.is_number()) Fail(what + ": expected a number");
    double v = j.get<double>();
    if (!std::isfinite(v)) Fail(what + ": not a finite number");
    if (std::fabs(v) > (double)std::numeric_limits<float>::max())
        Fail(what + ": " + j.dump() + " is out of range for a float");
    return (float)v;
}

// Goes through double so that 3.0 is accepted and 3.5 is not. The range is checked before the
// cast, because converting a double that does not fit an int is undefined: 2147483648 fails here.
int Integer(const nlohmann::json& j, const std::string& what) {
    if (!j.is_number()) Fail(what + ": expected a whole number");
    double v = j.get<double>();
    if (!std::isfinite(v) || v != std::floor(v)) Fail(what + ": expected a whole number");
    if (v < (double)std::numeric_limits<int>::min() || v > (double)std::numeric_limits<int>::max())
        Fail(what + ": " + j.dump() + " is out of range for a whole number");
    return (int)v;
}

std::string String(const nlohmann::json& j, const std::string& what) {
    if (!j.is_string()) Fail(what + ": expected a string");
    return j.get<std::string>();
}

bool Bool(const nlohmann::json& j, const std::string& what) {
    if (!j.is_boolean()) Fail(what + ": expected true or false");
    return j.get<bool>();
}

// Skips the first entries, which the caller reads itself, and wants exactly three more: with first
// = 1, [0.5, 1, 2, 3] gives (1, 2, 3).
Vector3 Vec3(const nlohmann::json& j, const std::string& what, size_t first) {
    if (!j.is_array() || j.size() != first + 3) Fail(what + ": expected " + std::to_string(first + 3) + " numbers");
    return {Number(j[first], what), Number(j[first + 1], what), Number(j[first + 2], what)};
}

// The length decides the form: three numbers after the skipped ones are Euler angles, four are a
// quaternion. With first = 1 that means arrays of 4 or 5.
Quaternion Rotation(const nlohmann::json& j, const std::string& what, size_t first) {
    if (j.is_array() && j.size() == first + 3) return Quaternion::Euler(Vec3(j, what, first));
    if (!j.is_array() || j.size() != first + 4)
        Fail(what + ": expected " + std::to_string(first + 3) + " or " + std::to_string(first + 4) + " numbers");
    Quaternion q{Number(j[first], what), Number(j[first + 1], what), Number(j[first + 2], what),
                 Number(j[first + 3], what)};
    // The dot product is the squared length, so lengths below about 0.0001 are refused before
    // normalizing would divide by almost zero.
    if (Quaternion::Dot(q, q) < 1e-8f) Fail(what + ": a zero quaternion");
    return q.normalized();
}

// Catches misspelt names, which would otherwise be ignored silently. It does not report known
// members that are absent.
void OnlyKeys(const nlohmann::json& obj, std::initializer_list<const char*> known, const std::string& where) {
    if (!obj.is_object()) Fail(where + ": expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok |= it.key() == k;
        if (!ok) Fail(where + ": unknown member \"" + it.key() + "\"");
    }
}

}  // namespace animdata

#pragma once
// Shared helpers of the animation data readers (clips, controllers, models): what is wrong
// with a file travels as a DataError up to the one line the caller reports.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/math/math.h"

namespace animdata {

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& what) { throw DataError(what); }

// content/<relative path> under Application::contentPath.
std::string ContentFile(const std::string& relative);
bool ReadText(const std::string& file, std::string& out);
// Parses text; syntax errors become one line with the byte position.
nlohmann::json Parse(const std::string& text);

float Number(const nlohmann::json& j, const std::string& what);
int Integer(const nlohmann::json& j, const std::string& what);
std::string String(const nlohmann::json& j, const std::string& what);
bool Bool(const nlohmann::json& j, const std::string& what);
// [x, y, z] (or the three numbers starting at `first` of a longer array).
Vector3 Vec3(const nlohmann::json& j, const std::string& what, size_t first = 0);
// Three numbers: Euler degrees; four: a quaternion (x, y, z, w).
Quaternion Rotation(const nlohmann::json& j, const std::string& what, size_t first = 0);
// Members not in `known` are errors: a typo must not pass as a silent default.
void OnlyKeys(const nlohmann::json& obj, std::initializer_list<const char*> known, const std::string& where);

}  // namespace animdata

/*
 * Turns a JSON value into indented text. Write starts the recursive write at depth 0, which asks
 * the layout's predicate about each value it reaches: a yes hands the whole value to oneLine, a no
 * opens a bracket and goes through the members one level deeper. Nothing inside an accepted value
 * is put to the predicate again. Size limits in the predicates count the bytes of the compact
 * dump, so a spaced line can come out longer than its limit.
 */
#include "engine/assets/json_text.h"

#include <algorithm>

namespace JsonText {
namespace {

bool plain(const Json& j) { return !j.is_object() && !j.is_array(); }
bool allPlain(const Json& j) { return std::all_of(j.begin(), j.end(), plain); }

// A list whose items are plain values or lists of plain values.
bool numberList(const Json& j) {
    return j.is_array() &&
           std::all_of(j.begin(), j.end(), [](const Json& e) { return plain(e) || (e.is_array() && allPlain(e)); });
}
// Keyframes: a number list whose first item is a list.
bool keyframes(const Json& j) { return numberList(j) && !j.empty() && j[0].is_array(); }

bool contentOneLine(const Json& j, int depth) {
    if (plain(j)) return true;
    // The top value gets no size allowance: {"a":1} as a whole document is broken over lines,
    // while the same value one level down stays on one.
    if (depth > 0 && j.dump().size() <= 100) return true;
    return numberList(j) && !keyframes(j);
}

bool recordsOneLine(const Json& j, int) {
    if (plain(j)) return true;
    if (j.is_object()) {
        if (j.dump().size() > 90) return false;
        return std::all_of(j.begin(), j.end(), [](const Json& v) { return plain(v) || (v.is_array() && allPlain(v)); });
    }
    return numberList(j) && !keyframes(j);
}

bool savedOneLine(const Json& j, int) { return plain(j) || (allPlain(j) && j.dump().size() <= 100); }

bool treeOneLine(const Json& j, int) { return plain(j) || j.empty(); }

void oneLine(const Json& j, bool spaced, std::string& out) {
    if (!spaced || plain(j) || j.empty()) {
        out += j.dump();
        return;
    }
    const bool object = j.is_object();
    out += object ? "{ " : "[";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it, first = false) {
        if (!first) out += ", ";
        // A key is dumped as a JSON string of its own, which adds the quotes and escapes any quote
        // or backslash inside it.
        if (object) out += Json(it.key()).dump() + ": ";
        oneLine(*it, spaced, out);
    }
    out += object ? " }" : "]";
}

void write(const Json& j, int depth, const Layout& layout, std::string& out) {
    if (layout.oneLine(j, depth)) {
        oneLine(j, layout.spaced, out);
        return;
    }
    const bool object = j.is_object();
    const std::string in((size_t)((depth + 1) * layout.indent), ' ');
    out += object ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        out += in;
        if (object) out += Json(it.key()).dump() + ": ";
        write(*it, depth + 1, layout, out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string((size_t)(depth * layout.indent), ' ') + (object ? "}" : "]");
}

}  // namespace

const Layout kContent{contentOneLine};
const Layout kRecords{recordsOneLine};
const Layout kSaved{savedOneLine, 2, true};
const Layout kTree{treeOneLine, 1};

std::string Write(const Json& j, const Layout& layout) {
    std::string out;
    write(j, 0, layout, out);
    return out + "\n";
}

}  // namespace JsonText

#pragma once
// JSON as text that people read and diff: the content generators and the scene/template
// saving all write through here (the loaders read with JsonDoc, json_doc.h). A layout says which values stay on one
// line and how those are spaced; every other object member or array element gets a line of its own, indented by its
// depth. The layouts below are the ones the content files are written in: changing one rewrites those files, so a new
// kind of file wants a layout of its own.
#include <nlohmann/json.hpp>
#include <string>

namespace JsonText {
using Json = nlohmann::ordered_json;

struct Layout {
    // Whether a value at this depth (0 = the whole document) is written on one line.
    bool (*oneLine)(const Json& value, int depth);
    int indent = 2;       // spaces a level
    bool spaced = false;  // one-line records as { "a": 1, "b": [1, 2] }, not {"a":1,"b":[1,2]}
};

// Levels, prefabs, clips and controllers: below the top anything of up to 100 characters on
// one line, lists of numbers (and of short number lists) on one line, keyframes one a line.
extern const Layout kContent;
// The base models' clips: records of plain values (and number lists) of up to 90 characters
// on one line at any depth, lists of numbers on one line, keyframes one a line.
extern const Layout kRecords;
// Scenes and templates saved from the game: lists of plain values and records of up to 100
// characters on one line, spaced.
extern const Layout kSaved;
// Every member and element on a line of its own, one space a level.
extern const Layout kTree;

// The text of `j` in `layout`, ending with a newline.
std::string Write(const Json& j, const Layout& layout);
}  // namespace JsonText

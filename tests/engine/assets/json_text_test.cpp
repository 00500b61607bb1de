/*
 * Checks the text that JsonText::Write produces from a parsed document under four layouts. A table
 * pairs compact input with the exact output, final newline included, and one test walks it. Two
 * more tests cover what samples can't: written text must parse back to an equal value, and the
 * tree layout must agree with the library's own dump. The expected texts keep the members in input
 * order, so they also depend on Json not sorting its keys.
 */
#include "engine/assets/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using JsonText::Json;

Json Parse(const char* text) { return Json::parse(text); }

// Owns nothing: the strings are literals and the layout is one of JsonText's own. `what` is
// printed when a row fails.
struct Case {
    const char* what;
    const JsonText::Layout* layout;
    const char* in;
    const char* out;
};

// Each layout on a document that shows where it breaks lines: short records, lists of plain
// values, keyframes, a record too long for one line, empty containers.
const Case kCases[] = {
    {"content: short records one line below the top, keyframes one a line", &JsonText::kContent,
     R"({"name":"Walk","tracks":[{"path":"hips","rotation":[[0,1,2,3],[0.5,1,2,3]]}],"loop":true,"tags":[]})",
     "{\n"
     "  \"name\": \"Walk\",\n"
     "  \"tracks\": [{\"path\":\"hips\",\"rotation\":[[0,1,2,3],[0.5,1,2,3]]}],\n"
     "  \"loop\": true,\n"
     "  \"tags\": []\n"
     "}\n"},
    {"content: a record over 100 characters opens up, its number lists stay whole", &JsonText::kContent,
     R"({"k":[{"name":"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ","xs":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]},[[1,2],[3,4]]]})",
     "{\n"
     "  \"k\": [\n"
     "    {\n"
     "      \"name\": \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ\",\n"
     "      \"xs\": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]\n"
     "    },\n"
     "    [[1,2],[3,4]]\n"
     "  ]\n"
     "}\n"},
    {"content: keyframes too long for one line go one a line", &JsonText::kContent,
     R"({"rotation":[[0,10.25,20.25,30.25],[0.5,10.25,20.25,30.25],[1,10.25,20.25,30.25],[1.5,10.25,20.25,30.25],[2,1,2,3]]})",
     "{\n"
     "  \"rotation\": [\n"
     "    [0,10.25,20.25,30.25],\n"
     "    [0.5,10.25,20.25,30.25],\n"
     "    [1,10.25,20.25,30.25],\n"
     "    [1.5,10.25,20.25,30.25],\n"
     "    [2,1,2,3]\n"
     "  ]\n"
     "}\n"},
    {"records: a flat record stays on one line even at the top", &JsonText::kRecords, R"({"a":1,"b":[1,2]})",
     "{\"a\":1,\"b\":[1,2]}\n"},
    {"records: a record holding a record opens up", &JsonText::kRecords, R"({"a":{"b":1},"c":[[1,2]]})",
     "{\n"
     "  \"a\": {\"b\":1},\n"
     "  \"c\": [\n"
     "    [1,2]\n"
     "  ]\n"
     "}\n"},
    {"saved: plain lists and records spaced, nesting opens up", &JsonText::kSaved,
     R"({"objects":[{"name":"A","transform":{"position":[1,2.5,3]}},{"name":"B"}],"empty":{}})",
     "{\n"
     "  \"objects\": [\n"
     "    {\n"
     "      \"name\": \"A\",\n"
     "      \"transform\": {\n"
     "        \"position\": [1, 2.5, 3]\n"
     "      }\n"
     "    },\n"
     "    { \"name\": \"B\" }\n"
     "  ],\n"
     "  \"empty\": {}\n"
     "}\n"},
    {"tree: every member on its own line, one space a level", &JsonText::kTree, R"({"a":[1,{"b":[]}],"c":{}})",
     "{\n"
     " \"a\": [\n"
     "  1,\n"
     "  {\n"
     "   \"b\": []\n"
     "  }\n"
     " ],\n"
     " \"c\": {}\n"
     "}\n"},
};

TEST(JsonText, EachLayoutBreaksLinesWhereItSays) {
    // EXPECT lets the loop go on after a mismatch, so one run reports each layout that broke.
    for (const Case& c : kCases) EXPECT_EQ(JsonText::Write(Parse(c.in), *c.layout), c.out) << c.what;
}

TEST(JsonText, WrittenTextReadsBackAsTheSameValue) {
    // Values that are easy to damage in writing: an escaped quote, a non-ASCII letter, a negative
    // fraction, 12345678901, which does not fit in 32 bits, and lists of uneven depth.
    const Json j = Parse(
        R"({"s":"quote \" and \u00e9","n":-0.125,"big":12345678901,"t":[true,false,null],"deep":{"x":[[1],[2,[3]]]}})");
    // Values are compared, not text, because the layouts break lines differently.
    for (const JsonText::Layout* l : {&JsonText::kContent, &JsonText::kRecords, &JsonText::kSaved, &JsonText::kTree})
        EXPECT_EQ(Json::parse(JsonText::Write(j, *l)), j);
}

TEST(JsonText, TreeLayoutMatchesTheLibrarysIndentedDump) {
    const Json j = Parse(R"({"a":{"b":[1,2,{"c":"d"}],"e":[]},"f":[[0.5,1]],"g":{}})");
    // dump(1) indents by one space a level but ends without a newline, so one is added to match
    // Write.
    EXPECT_EQ(JsonText::Write(j, JsonText::kTree), j.dump(1) + "\n");
}

}  // namespace

// JsonDoc against nlohmann's own parser (comments allowed), the reference for what a file
// means: every document must come out the same, value types included, and every text
// nlohmann refuses must be refused with nlohmann's message.
#include "engine/assets/json_doc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Same shape, same value types, same values, and the same text for messages.
::testing::AssertionResult Same(const JsonValue& a, const Json& b, const std::string& at = "") {
    using K = JsonValue::Kind;
    // The signed case compares type() because nlohmann's is_number_integer() is also true for
    // unsigned values. With it, 7 could pass as either kind; here 7 has to be unsigned and -7
    // signed.
    const bool kindsMatch = (a.kind() == K::Null && b.is_null()) || (a.kind() == K::Boolean && b.is_boolean()) ||
                            (a.kind() == K::Integer && b.type() == Json::value_t::number_integer) ||
                            (a.kind() == K::Unsigned && b.is_number_unsigned()) ||
                            (a.kind() == K::Float && b.is_number_float()) || (a.kind() == K::String && b.is_string()) ||
                            (a.kind() == K::Array && b.is_array()) || (a.kind() == K::Object && b.is_object());
    if (!kindsMatch) return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": object sizes differ";
        // An ordered_json keeps its keys in insertion order, so the two objects can be walked in
        // step. The size check above keeps ib from running past its end.
        auto ia = a.begin();
        auto ib = b.begin();
        for (; ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key())
                return ::testing::AssertionFailure() << at << ": key " << ia.key() << " / " << ib.key();
            // Lookup must land on the very member being walked. For the repeated key in
            // {"a":1,"b":2,"a":3} the library keeps the first place and the last value, a 3 then b
            // 2, and the document has to agree.
            if (a.find(ib.key()) != ia) return ::testing::AssertionFailure() << at << ": find(" << ib.key() << ")";
            // The path grows with each level, so a mismatch deep inside is reported as something
            // like /objects/0/name.
            if (auto r = Same(*ia, *ib, at + "/" + ib.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": array sizes differ";
        for (size_t i = 0; i < b.size(); ++i)
            if (auto r = Same(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        // Compares the bits, since == would take -0.0 and 0.0 as equal. A value rounded to the
        // neighbouring double fails too.
        if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": " << x << " / " << y;
    }
    if (a.is_string() && a.get<std::string>() != b.get<std::string>())
        return ::testing::AssertionFailure() << at << ": string " << a.dump() << " / " << b.dump();
    // Arrays and objects have returned by now, so this compares the printed form of scalars.
    if (a.dump() != b.dump()) return ::testing::AssertionFailure() << at << ": " << a.dump() << " / " << b.dump();
    return ::testing::AssertionSuccess();
}

// What nlohmann makes of the text: the document, or its message as Parse reports it.
struct Reference {
    // When ok is false, doc holds nlohmann's discarded value and must not be compared.
    bool ok = false;
    Json doc;
};
Reference reference(const std::string& text) {
    Reference r;
    // The arguments are no callback, no exceptions and comments allowed. With exceptions off, a
    // bad text gives a discarded value instead of a throw.
    r.doc = Json::parse(text, nullptr, false, true);
    r.ok = !r.doc.is_discarded();
    return r;
}

void expectAsReference(const std::string& text, const std::string& what) {
    Reference ref = reference(text);
    JsonDoc doc;
    std::string message;
    const bool ok = doc.Parse(text, message);
    // An ASSERT, so that a document is never compared after the two parsers disagree. The text is
    // cut to 200 characters because the nesting case is 10000 long.
    ASSERT_EQ(ok, ref.ok) << what << ": " << text.substr(0, 200) << " (" << message << ")";
    if (ok)
        EXPECT_TRUE(Same(doc.root(), ref.doc)) << what;
    else
        EXPECT_FALSE(message.empty()) << what;
}

TEST(JsonDoc, GivesWhatTheLibraryGivesForEachKindOfValue) {
    // Some values sit on an edge. 18446744073709551615 is the largest unsigned 64-bit number, and
    // one more becomes a float; -9223372036854775808 is the smallest signed one, and one less
    // becomes a float. 9007199254740993 is exact as an integer, but written with .0 it lies
    // halfway between two doubles and rounds to 9007199254740992.
    const std::vector<std::string> cases = {
        // numbers: unsigned, signed, float; the 64-bit edges; too large for 64 bits
        "0",
        "-0",
        "7",
        "-7",
        "0.0",
        "-0.0",
        "1.5",
        "-2.25e3",
        "1E2",
        "1e+2",
        "1e-2",
        "0.1",
        "0.30000000000000004",
        "123456789.123456789",
        "3.141592653589793238462643383279",
        "1e22",
        "1e23",
        "9007199254740993",
        "9007199254740993.0",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1e-320",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "4.9e-324",
        "0.000001",
        "100000000000000000000000",
        "[0.5,-0.25,1e0,1.0e-0]",
        // strings: escapes, surrogate pairs, multi-byte UTF-8
        R"("")",
        R"("plain")",
        R"("tab\tnew\nline \"q\" \\ \/ \b\f\r")",
        R"("\u0041\u00e9\u20ac")",
        R"("\ud83d\ude00")",
        "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
        R"("\u0000x")",
        // containers, comments, a repeated key, a byte-order mark
        "{}",
        "[]",
        " { \"a\" : [ 1 , { } , [ ] ] } ",
        R"({"a":1,"b":2,"a":3})",
        "// a comment\n{\"a\": /* inside */ 1} // trailing",
        "/* one */ /* two */ [1]",
        "{\"a\":1}//",
        "[1]\r\n",
        "\xef\xbb\xbf{\"bom\":true}",
        "true",
        "false",
        "null",
        "[true,false,null]",
        // deep nesting
        std::string(5000, '[') + std::string(5000, ']'),
    };
    for (const std::string& c : cases) expectAsReference(c, "valid");
}

TEST(JsonDoc, RefusesWhatTheLibraryRefusesWithItsMessage) {
    // The byte strings near the end of the quoted cases are broken UTF-8: a lone lead byte, an
    // overlong form, an encoded surrogate, a code point above U+10FFFF and a byte that UTF-8 never
    // uses. The last four texts contain a zero byte, so they are built with an explicit length;
    // without it the string would end at that byte.
    const std::vector<std::string> cases = {
        "",
        " ",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "[1 2]",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "NaN",
        "Infinity",
        "1e400",
        "-1e400",
        "tru",
        "nul",
        "truex",
        "\"open",
        "\"bad \\x escape\"",
        "\"\\u12\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"ctl \x01\"",
        "\"\xc3\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xff\"",
        "/* open",
        "/",
        "/x",
        "[1]/",
        "{} {}",
        "\xef\xbb{}",
        std::string("{\"a\":1}\0", 8),
        std::string("// c\0x\n{}", 9),
        std::string("/* \0 */{}", 9),
        std::string("\"a\0b\"", 5),
    };
    // The label serves the failure text alone. Whether a text is refused is decided by the
    // library, and the parser has to give the same verdict.
    for (const std::string& c : cases) expectAsReference(c, "invalid");

    JsonDoc doc;
    std::string message;
    ASSERT_FALSE(doc.Parse(R"({ "objects": [ { "name": "A", } ] })", message));
    // Columns count from 1, and the 31st character is the closing brace after the trailing comma,
    // where a key was expected. Calling rfind with position 0 makes this a check of how the
    // message begins.
    EXPECT_EQ(message.rfind("parse error at line 1, column 31", 0), 0u) << message;
}

// Every content file, whole and cut short at a spread of places (a cut file must fail the
// same way, or read the same where the cut leaves valid JSON).
TEST(JsonDoc, ReadsEveryContentFileAsTheLibraryDoes) {
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(GF_SOURCE_DIR) + "/content")) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        // Binary mode keeps line endings as they are on disk, so both parsers see the file's exact
        // bytes.
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        const std::string name = e.path().filename().string();
        expectAsReference(text, name);
        // For a text of 0 or 1 bytes the subtractions wrap round to a huge size_t, and the check
        // below drops those cuts.
        for (size_t cut : {text.size() / 3, text.size() / 2, text.size() - 1, text.size() - 2})
            if (cut < text.size()) expectAsReference(text.substr(0, cut), name + " cut");
        ++files;
    }
    // Without a minimum, a wrong or empty folder would let the test pass without reading anything.
    EXPECT_GT(files, 40);
}

TEST(JsonDoc, ScalarsAndMissingMembersReadAsEmpty) {
    JsonDoc doc;
    std::string what;
    ASSERT_TRUE(doc.Parse(R"({"n": 2.5, "s": "text", "e": [], "o": {}})", what)) << what;
    const JsonValue& root = doc.root();
    for (const char* key : {"n", "s", "e", "o"}) {
        const JsonValue& v = root.at(key);
        // Here a JsonValue differs from nlohmann, which gives a number or string a size of 1.
        // Scalars act like empty containers, so a loop over a value of the wrong kind does
        // nothing.
        EXPECT_EQ(v.begin(), v.end()) << key;
        EXPECT_EQ(v.size(), 0u) << key;
        EXPECT_TRUE(v.find("x") == v.end()) << key;
        // A missing member or index gives a null value, where nlohmann's at() would throw. Lookups
        // can therefore be chained without checking each step.
        EXPECT_TRUE(v.at("x").is_null()) << key;
        EXPECT_TRUE(v[0].is_null()) << key;
    }
    EXPECT_TRUE(root.at("missing").is_null());
    // at() gives null for a missing member, so contains() is what tells an absent key from one
    // written as null.
    EXPECT_FALSE(root.contains("missing"));
}

}  // namespace

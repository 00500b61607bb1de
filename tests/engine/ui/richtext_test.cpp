/*
 * Checks how ParseRichText cuts a tagged string into spans that carry text, colour and size, and
 * how StripRichText drops the tags. A table pairs inputs with expected spans; colours are compared
 * as hex strings, with an empty colour or a zero size standing for the base values passed to the
 * parser. Malformed or unknown tags are expected back as literal text.
 */
#include "engine/ui/richtext.h"

#include <gtest/gtest.h>

namespace {
struct Expect {
    std::string text;
    std::string color;  // "" = untagged base colour
    float size;         // 0 = base size
};
struct Case {
    const char* name;
    std::string input;
    std::vector<Expect> spans;
};

// Rounds to the nearest byte and prints upper-case digits, so colours in the table must be upper
// case as well. Alpha is left out and has a test of its own.
std::string hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", (int)std::lround(c.r * 255), (int)std::lround(c.g * 255),
                  (int)std::lround(c.b * 255));
    return buf;
}
}  // namespace

TEST(RichText, SpansFollowTheTags) {
    const std::vector<Case> cases = {
        {"plain", "LEVEL 3", {{"LEVEL 3", "", 0}}},
        {"hex colour", "a<color=#FF8800>b</color>c", {{"a", "", 0}, {"b", "#FF8800", 0}, {"c", "", 0}}},
        {"named colour", "<color=red>R</color>", {{"R", "#FF0000", 0}}},
        {"quoted value", "<color=\"#00FF00\">G</color>", {{"G", "#00FF00", 0}}},
        {"size", "x<size=60>BIG</size>y", {{"x", "", 0}, {"BIG", "", 60}, {"y", "", 0}}},
        {"nested",
         "<color=#112233>a<size=20>b</size>c</color>",
         {{"a", "#112233", 0}, {"b", "#112233", 20}, {"c", "#112233", 0}}},
        {"inner colour restores outer",
         "<color=#FF0000>r<color=#0000FF>b</color>r</color>",
         {{"r", "#FF0000", 0}, {"b", "#0000FF", 0}, {"r", "#FF0000", 0}}},
        {"unclosed runs to the end", "<size=30>open", {{"open", "", 30}}},
        {"unknown tag stays", "<b>bold</b>", {{"<b>bold</b>", "", 0}}},
        {"bad colour stays", "<color=nope>x</color>", {{"<color=nope>x</color>", "", 0}}},
        {"bad size stays", "<size=-4>x", {{"<size=-4>x", "", 0}}},
        {"stray close stays", "a</color>b", {{"a</color>b", "", 0}}},
        {"lone angle bracket", "3 < 4", {{"3 < 4", "", 0}}},
        {"empty tag pair", "<color=#FFFFFF></color>z", {{"z", "", 0}}},
    };
    // Grey 0.5 prints as #808080, a colour no case uses in a tag, so a span that wrongly fell back
    // to the base would show.
    const Color base(0.5f, 0.5f, 0.5f, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RichSpan> got = ParseRichText(c.input, base, 14);
        // Stops here on a count mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.spans.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.spans[i].text);
            // Checked apart from the colour, because a tag could name the base colour itself.
            EXPECT_EQ(got[i].colorTagged, !c.spans[i].color.empty());
            EXPECT_EQ(hex(got[i].color), c.spans[i].color.empty() ? hex(base) : c.spans[i].color);
            EXPECT_FLOAT_EQ(got[i].size, c.spans[i].size > 0 ? c.spans[i].size : 14);
        }
    }
}

TEST(RichText, AlphaDigitsAndStripping) {
    auto spans = ParseRichText("<color=#FFFFFF80>half</color>", Color::black(), 10);
    ASSERT_EQ(spans.size(), 1u);
    // The last two of eight digits are alpha: 0x80 is 128 of 255.
    EXPECT_NEAR(spans[0].color.a, 128 / 255.0f, 1e-4f);
    EXPECT_EQ(StripRichText("<color=#FF0000>+<size=40>25</size></color> coins"), "+25 coins");
}

#pragma once
// Rich-text markup for UI texts: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name> and
// <size=N>, nested and closed by </color> and </size>. Anything that is not one of these
// well-formed tags (an unknown tag, a bad value, a closing tag with nothing open) stays
// in the text as typed, so a stray '<' in a translation never swallows words.
#include <string>
#include <vector>

#include "engine/math/math.h"

struct RichSpan {
    std::string text;  // UTF-8, tags removed
    Color color;       // the colour in force (the text's own colour when no tag set one)
    float size = 0;    // the size in force (the text's own size when no tag set one)
    bool colorTagged = false;
    bool sizeTagged = false;
};

// Splits `text` into runs of one style; adjacent runs always differ in style.
std::vector<RichSpan> ParseRichText(const std::string& text, const Color& baseColor, float baseSize);
// The text a reader sees: tags removed.
std::string StripRichText(const std::string& text);

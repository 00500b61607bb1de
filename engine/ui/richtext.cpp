/*
 * Splits text with color and size tags into spans that each carry one style. The parser gathers
 * plain characters in a pending string and flushes it under the current style whenever a valid tag
 * changes that style. Tags it can't use stay in the text as written.
 */
#include "engine/ui/richtext.h"

#include <cstdlib>

namespace {
struct Style {
    Color color;
    float size;
    bool colorTagged, sizeTagged;
};

void append(std::vector<RichSpan>& out, const Style& s, const std::string& piece) {
    if (piece.empty()) return;
    if (!out.empty()) {
        RichSpan& last = out.back();
        // Equal neighbours merge, so "a<size=20></size>b" gives the single span "ab". The tagged
        // flags count too: a tag that repeats the base value still makes its own span.
        if (last.color == s.color && last.size == s.size && last.colorTagged == s.colorTagged &&
            last.sizeTagged == s.sizeTagged) {
            last.text += piece;
            return;
        }
    }
    out.push_back({piece, s.color, s.size, s.colorTagged, s.sizeTagged});
}

bool parseSize(const std::string& v, float& out) {
    if (v.empty()) return false;
    char* end = nullptr;
    float f = std::strtof(v.c_str(), &end);
    // The whole string must be a number, so "12px" fails. Writing the test as !(f > 0) also turns
    // away NaN.
    if (end != v.c_str() + v.size() || !(f > 0)) return false;
    out = f;
    return true;
}
}  // namespace

std::vector<RichSpan> ParseRichText(const std::string& text, const Color& baseColor, float baseSize) {
    std::vector<RichSpan> out;
    // Each entry is the full style before an opening tag, but a closing tag restores only its own
    // property. Tags may therefore overlap: closing a color inside a size keeps the size.
    std::vector<Style> colorStack, sizeStack;
    Style cur{baseColor, baseSize, false, false};
    std::string pending;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                std::string tag = text.substr(i + 1, close - i - 1);
                bool handled = false;
                Style next = cur;
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                        v = v.substr(1, v.size() - 2);
                    Color col;
                    if (Color::Parse(v.c_str(), col)) {
                        colorStack.push_back(cur);
                        next.color = col;
                        next.colorTagged = true;
                        handled = true;
                    }
                } else if (tag.rfind("size=", 0) == 0) {
                    float sz = 0;
                    if (parseSize(tag.substr(5), sz)) {
                        sizeStack.push_back(cur);
                        next.size = sz;
                        next.sizeTagged = true;
                        handled = true;
                    }
                } else if (tag == "/color" && !colorStack.empty()) {
                    next.color = colorStack.back().color;
                    next.colorTagged = colorStack.back().colorTagged;
                    colorStack.pop_back();
                    handled = true;
                } else if (tag == "/size" && !sizeStack.empty()) {
                    next.size = sizeStack.back().size;
                    next.sizeTagged = sizeStack.back().sizeTagged;
                    sizeStack.pop_back();
                    handled = true;
                }
                if (handled) {
                    // The pending text belongs to the style before this tag, so it must go out
                    // before cur changes.
                    append(out, cur, pending);
                    pending.clear();
                    cur = next;
                    i = close + 1;
                    continue;
                }
            }
        }
        // For an unusable tag only the '<' is taken as text, and scanning resumes right after it.
        // In "a < b <size=20>c" the first '<' stays literal and the size tag is still found.
        pending += c;
        ++i;
    }
    append(out, cur, pending);
    return out;
}

// Shares the parser, so it drops just the tags that would take effect; the color and size passed
// in don't matter.
std::string StripRichText(const std::string& text) {
    std::string s;
    for (const RichSpan& r : ParseRichText(text, Color::white(), 1)) s += r.text;
    return s;
}

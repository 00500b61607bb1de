#pragma once
// A TrueType font baked once into an alpha atlas (white, coverage in alpha) at one pixel
// size; texts of any size scale its quads. Latin-1 plus the typographic punctuation our
// translations use are baked; other code points draw as '?'.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/image.h"

class Font {
public:
    struct Glyph {
        float x0, y0, x1, y1;  // quad at the bake size, pixels from the pen, y up from the baseline
        float u0, v0, u1, v1;  // atlas coordinates, v up
        float advance;
    };

    // Reads and bakes a .ttf file; nullptr (with one line in `error`) when it cannot.
    static std::shared_ptr<Font> Load(const std::string& path, float bakeSize, std::string* error = nullptr);
    // content/fonts/DejaVuSans-Bold.ttf, loaded on first use (else the same face from the
    // system's fonts); nullptr without either file. A sprite atlas made in the background
    // (UISprites::PrepareInBackground) loads it there: this waits for it and takes that one.
    static const std::shared_ptr<Font>& Default();
    // The default font's file in a content folder, and its bake size.
    static std::string DefaultPath(const std::string& contentDir);
    static constexpr float kDefaultBakeSize = 44;
    // The default font baked from `path` (DefaultPath's), else from the same face in the
    // system's fonts, so that a game without its content folder can still say so on screen;
    // `error` tells why `path` did not load.
    static std::shared_ptr<Font> LoadDefault(const std::string& path, std::string* error);

    const std::string& name() const { return name_; }
    float bakeSize() const { return bakeSize_; }
    // Per unit of font size.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    const Glyph* glyph(uint32_t codepoint) const;
    const std::shared_ptr<Image2D>& atlas() const { return atlas_; }
    // Moves the glyphs into a larger texture that holds a copy of the current atlas at
    // pixel (x, y), so text and sprites can share one texture and one draw call.
    void Rehome(const std::shared_ptr<Image2D>& atlas, int x, int y);

private:
    std::string name_;
    float bakeSize_ = 0;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    const Glyph* fallback_ = nullptr;
    std::shared_ptr<Image2D> atlas_;
};

// Next code point of a UTF-8 string (malformed bytes read as U+FFFD, one byte each).
uint32_t NextCodepoint(const std::string& s, size_t& i);

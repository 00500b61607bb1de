#include "engine/ui/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/content_cache.h"
#include "engine/core/engine.h"

namespace {
namespace fs = std::filesystem;

void ExpectSameBake(const Font& a, const Font& b) {
    ASSERT_EQ(a.atlas()->width, b.atlas()->width);
    ASSERT_EQ(a.atlas()->height, b.atlas()->height);
    EXPECT_TRUE(a.atlas()->rgba == b.atlas()->rgba);
    EXPECT_EQ(a.ascent(), b.ascent());
    EXPECT_EQ(a.lineHeight(), b.lineHeight());
    for (uint32_t cp : {(uint32_t)'A', (uint32_t)'g', (uint32_t)' ', 0xE9u, 0x2026u, 0x4E2Du /* not baked: '?' */}) {
        const Font::Glyph *x = a.glyph(cp), *y = b.glyph(cp);
        ASSERT_TRUE(x && y) << cp;
        EXPECT_EQ(x->x0, y->x0) << cp;
        EXPECT_EQ(x->y1, y->y1) << cp;
        EXPECT_EQ(x->u0, y->u0) << cp;
        EXPECT_EQ(x->v1, y->v1) << cp;
        EXPECT_EQ(x->advance, y->advance) << cp;
    }
}
// One byte in the middle of a kept file changed, as a disk or a copy may do.
void damage(const fs::path& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((std::streamoff)(fs::file_size(file) / 2));
    f.put('\x7f');
}
}  // namespace

// A font baked once is kept in the cache folder and read back the same, glyph for glyph and
// texel for texel; a kept copy damaged on disk is not used (the font is baked again, the same);
// another bake size is a bake of its own.
TEST(FontBake, KeptInTheCacheAndReadBackTheSame) {
    ASSERT_NE(ContentCache::ProgramKey(), 0u) << "this test program has no build id";
    const std::string ttf = Application::contentPath + "/fonts/DejaVuSans-Bold.ttf";
    auto fresh = Font::Load(ttf, 44);  // no cache folder: baked here
    ASSERT_TRUE(fresh);
    const fs::path cache = fs::temp_directory_path() / ("gf-font-cache-" + std::to_string(::getpid()));
    fs::remove_all(cache);
    ContentCache::SetFolder(cache.string());
    auto first = Font::Load(ttf, 44);
    ASSERT_TRUE(first);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(cache / "fonts")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    auto again = Font::Load(ttf, 44);
    ASSERT_TRUE(again);
    ExpectSameBake(*again, *fresh);
    auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string whole = bytesOf(kept[0]);
    damage(kept[0]);
    auto afterDamage = Font::Load(ttf, 44);
    ASSERT_TRUE(afterDamage);
    ExpectSameBake(*afterDamage, *fresh);
    EXPECT_TRUE(bytesOf(kept[0]) == whole) << "the damaged copy was not found out and kept again whole";
    auto smaller = Font::Load(ttf, 20);
    ASSERT_TRUE(smaller);
    EXPECT_LT(smaller->glyph('A')->advance, fresh->glyph('A')->advance);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(cache / "fonts")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
    ContentCache::SetFolder("");
    fs::remove_all(cache);
}

// A bake shipped beside the program (the web page's package, made when the page is built and
// packed as it ships) is read before anything is baked: the same glyphs, and nothing written
// to the cache folder. A shipped copy that does not check out is passed over: the font is
// baked and kept as usual.
TEST(FontBake, AShippedBakeIsReadFirstAndADamagedOneIsPassedOver) {
    const std::string ttf = Application::contentPath + "/fonts/DejaVuSans-Bold.ttf";
    auto fresh = Font::Load(ttf, 44);
    ASSERT_TRUE(fresh);
    const fs::path shipped = fs::temp_directory_path() / ("gf-font-shipped-" + std::to_string(::getpid()));
    const fs::path cache = fs::temp_directory_path() / ("gf-font-user-" + std::to_string(::getpid()));
    fs::remove_all(shipped);
    fs::remove_all(cache);
    // What the web build's tool does: bake into the folder under the shipped key.
    ContentCache::SetFolder(shipped.string());
    ContentCache::SetProgramKey(ContentCache::kShippedProgram);
    ASSERT_TRUE(Font::Load(ttf, 44));
    ContentCache::SetProgramKey(0);  // the program's own key again
    ASSERT_TRUE(ContentCache::PackShipped(shipped.string()));
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(shipped / "fonts")) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u);

    ContentCache::SetShippedFolder(shipped.string());
    ContentCache::SetFolder(cache.string());
    auto read = Font::Load(ttf, 44);
    ASSERT_TRUE(read);
    ExpectSameBake(*read, *fresh);
    EXPECT_FALSE(fs::exists(cache / "fonts")) << "baked again although the shipped bake was there";

    damage(made[0]);
    auto baked = Font::Load(ttf, 44);
    ASSERT_TRUE(baked);
    ExpectSameBake(*baked, *fresh);
    size_t kept = 0;
    for (const auto& e : fs::directory_iterator(cache / "fonts")) kept += e.is_regular_file();
    EXPECT_EQ(kept, 1u);
    ContentCache::SetShippedFolder("");
    ContentCache::SetFolder("");
    fs::remove_all(shipped);
    fs::remove_all(cache);
}

// The packer puts every glyph in a rectangle of its own: inside the image, overlapping no
// other glyph's, and nothing is drawn outside them but the solid texel in the bottom-right
// corner (a glyph bleeding into another's would show as a smudge beside a letter).
TEST(FontBake, EveryGlyphKeepsToItsOwnRectangle) {
    auto font = Font::Load(Application::contentPath + "/fonts/DejaVuSans-Bold.ttf", 44);
    ASSERT_TRUE(font);
    const Image2D& img = *font->atlas();
    struct Rect {
        int x0, y0, x1, y1;  // texels, half open, rows bottom up
        uint32_t cp;
    };
    std::vector<Rect> rects;
    std::vector<uint32_t> cps;
    for (uint32_t c = 33; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 161; c < 256; ++c) cps.push_back(c);
    // The punctuation, arrows and signs baked beside Latin-1 (those the face has).
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2191u,
                       0x2193u, 0x2190u, 0x2192u, 0x2605u, 0x221Eu})
        cps.push_back(c);
    for (uint32_t cp : cps) {
        const Font::Glyph* g = font->glyph(cp);
        ASSERT_TRUE(g) << cp;
        if (cp > 255 && g == font->glyph('?')) continue;  // not in the face: drawn as '?'
        Rect r{(int)std::lround(g->u0 * img.width), (int)std::lround(g->v0 * img.height),
               (int)std::lround(g->u1 * img.width), (int)std::lround(g->v1 * img.height), cp};
        ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= img.width && r.y1 <= img.height && r.x0 <= r.x1 && r.y0 <= r.y1)
            << "glyph " << cp << " outside the image";
        rects.push_back(r);
    }
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const Rect &a = rects[i], &b = rects[j];
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << "glyphs " << a.cp << " and " << b.cp << " overlap";
        }
    std::vector<char> inside((size_t)img.width * img.height, 0);
    for (const Rect& r : rects)
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) inside[(size_t)y * img.width + x] = 1;
    size_t strays = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool solid = y < 2 && x >= img.width - 2;
            if (!inside[(size_t)y * img.width + x] && !solid && img.at(x, y)[3] != 0) ++strays;
        }
    EXPECT_EQ(strays, 0u) << "coverage outside every glyph's rectangle";
    for (const Rect& r : rects) {
        int covered = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) covered += img.at(x, y)[3] != 0;
        EXPECT_GT(covered, 0) << "glyph " << r.cp << " has nothing drawn in its rectangle";
    }
}

#include "engine/ui/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

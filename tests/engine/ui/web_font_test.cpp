// The web page ships the UI font cut down to the glyphs the game bakes
// (tools/web/subset_font.js). Baked from the cut font, the atlas and every glyph's metrics
// must be what the full font gives, so the page's text looks as the desktop's does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ui/font.h"

TEST(WebFont, TheCutFontBakesTheSameAtlasAndMetricsAsTheFullOne) {
    if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    const std::string full = "content/fonts/DejaVuSans-Bold.ttf";
    std::string dir = std::filesystem::temp_directory_path().string() + "/gf-webfont-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string cut = dir + "/DejaVuSans-Bold.ttf";
    ASSERT_EQ(std::system(("node tools/web/subset_font.js " + full + " " + cut + " >/dev/null").c_str()), 0);
    EXPECT_LT(std::filesystem::file_size(cut), std::filesystem::file_size(full) / 10);

    for (float size : {44.0f, 15.0f}) {  // the UI's bake and the report card's
        SCOPED_TRACE(size);
        auto a = Font::Load(full, size), b = Font::Load(cut, size);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->ascent(), b->ascent());
        EXPECT_EQ(a->descent(), b->descent());
        EXPECT_EQ(a->lineHeight(), b->lineHeight());
        ASSERT_EQ(a->atlas()->width, b->atlas()->width);
        ASSERT_EQ(a->atlas()->height, b->atlas()->height);
        EXPECT_TRUE(a->atlas()->rgba == b->atlas()->rgba);
        // Every code point up to the symbols the UI uses: baked ones match, and a code point
        // the full font leaves to '?' is left to '?' by the cut one too.
        const Font::Glyph* fa = a->glyph(0xFFFF);
        const Font::Glyph* fb = b->glyph(0xFFFF);
        int baked = 0;
        for (uint32_t cp = 0; cp < 0x3000; ++cp) {
            const Font::Glyph *ga = a->glyph(cp), *gb = b->glyph(cp);
            ASSERT_EQ(ga == fa, gb == fb) << "code point " << cp;
            if (ga == fa) continue;
            ++baked;
            EXPECT_EQ(ga->advance, gb->advance) << "code point " << cp;
            EXPECT_EQ(ga->x0, gb->x0) << cp;
            EXPECT_EQ(ga->x1, gb->x1) << cp;
            EXPECT_EQ(ga->y0, gb->y0) << cp;
            EXPECT_EQ(ga->y1, gb->y1) << cp;
            EXPECT_EQ(ga->u0, gb->u0) << cp;
            EXPECT_EQ(ga->v1, gb->v1) << cp;
        }
        EXPECT_GT(baked, 200);  // ASCII, Latin-1 and the punctuation, arrows and star
    }
    std::filesystem::remove_all(dir);
}

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/assets/assets.h"
#include "engine/core/engine.h"
#include "engine/ui/font.h"
#include "engine/ui/sprites.h"

namespace {
// The texels of a glyph's rectangle in the image it is drawn from.
struct GlyphTexels {
    int x, y, w, h;
};
GlyphTexels TexelsOf(const Font::Glyph& g, const Image2D& image) {
    const int x0 = (int)std::lround(g.u0 * (float)image.width), x1 = (int)std::lround(g.u1 * (float)image.width);
    const int y0 = (int)std::lround(g.v0 * (float)image.height), y1 = (int)std::lround(g.v1 * (float)image.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// A window's start makes the UI's atlas on a thread of its own. Whichever is asked for first,
// the default font or a picture, the caller gets what the atlas made in place gives: the font
// registered as an asset, its glyphs composed into the pictures' atlas texel for texel as a
// bake of the font file of its own has them, and the pictures on that atlas. (Each test runs in
// a process of its own under ctest, so each makes the atlas in the background from scratch.)
class UISpritesInBackground : public ::testing::TestWithParam<const char*> {};

TEST_P(UISpritesInBackground, GivesTheAtlasWithTheDefaultFontComposedIn) {
    const std::string path = Font::DefaultPath(Application::contentPath);
    UISprites::PrepareInBackground(path);
    const std::string first = GetParam();
    std::shared_ptr<Font> font;
    std::shared_ptr<Sprite> coin;
    if (first == "font") {
        font = Font::Default();
        coin = UISprites::Get("coin");
    } else {
        coin = UISprites::Get("coin");
        font = Font::Default();
    }
    const std::shared_ptr<Image2D>& atlas = UISprites::Atlas();
    ASSERT_TRUE(font && coin && atlas);
    EXPECT_EQ(coin->texture, atlas);
    EXPECT_EQ(font->atlas(), atlas);
    EXPECT_EQ(Assets::Find<Font>(font->name()), font);

    const std::shared_ptr<Font> own = Font::Load(path, Font::kDefaultBakeSize);
    ASSERT_TRUE(own);
    for (uint32_t cp : {(uint32_t)'A', (uint32_t)'g', (uint32_t)'?', 0xE9u, 0x2026u}) {
        const Font::Glyph *g = font->glyph(cp), *o = own->glyph(cp);
        ASSERT_TRUE(g && o) << cp;
        EXPECT_EQ(g->advance, o->advance) << cp;
        EXPECT_EQ(g->x0, o->x0) << cp;
        EXPECT_EQ(g->y1, o->y1) << cp;
        const GlyphTexels a = TexelsOf(*g, *atlas), b = TexelsOf(*o, *own->atlas());
        ASSERT_EQ(a.w, b.w) << cp;
        ASSERT_EQ(a.h, b.h) << cp;
        ASSERT_GT(a.w * a.h, 0) << cp;
        int differ = 0;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x)
                for (int k = 0; k < 4; ++k)
                    differ += atlas->at(a.x + x, a.y + y)[k] != own->atlas()->at(b.x + x, b.y + y)[k];
        EXPECT_EQ(differ, 0) << cp;
    }
}

INSTANTIATE_TEST_SUITE_P(FirstAskedFor, UISpritesInBackground, ::testing::Values("font", "picture"));

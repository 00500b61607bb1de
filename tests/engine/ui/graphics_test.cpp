#include <algorithm>
#include <cmath>

#include "engine/assets/assets.h"
#include "engine/ui/font.h"
#include "engine/ui/sprites.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {
// Area covered by the triangles of a draw list (pixels²).
float area(const UIDrawList& l) {
    float a = 0;
    for (size_t i = 0; i + 2 < l.indices.size(); i += 3) {
        const UIVertex &p = l.vertices[l.indices[i]], &q = l.vertices[l.indices[i + 1]],
                       &r = l.vertices[l.indices[i + 2]];
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}
struct Bounds2 {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds2 bounds(const UIDrawList& l) {
    Bounds2 b;
    for (auto& v : l.vertices) {
        b.x0 = std::min(b.x0, v.x), b.y0 = std::min(b.y0, v.y);
        b.x1 = std::max(b.x1, v.x), b.y1 = std::max(b.y1, v.y);
    }
    return b;
}
}  // namespace

TEST_F(UITest, FilledImagesCoverTheirShare) {
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
    };
    const std::vector<Case> cases = {
        {Image::FillMethod::Horizontal, 0, true, 0.3f},  {Image::FillMethod::Horizontal, 1, true, 0.75f},
        {Image::FillMethod::Vertical, 0, true, 0.5f},    {Image::FillMethod::Vertical, 1, true, 0.1f},
        {Image::FillMethod::Radial360, 0, true, 0.25f},  {Image::FillMethod::Radial360, 2, false, 0.6f},
        {Image::FillMethod::Radial360, 1, true, 0.125f}, {Image::FillMethod::Radial360, 3, true, 0.99f},
        {Image::FillMethod::Radial360, 0, true, 0.0f},   {Image::FillMethod::Radial360, 0, true, 1.0f},
    };
    Image* img = image(centered("Bar", {0, 0}, {200, 100}));
    img->type = Image::Type::Filled;
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        step();
        const UIDrawList& l = ui().drawList();
        // Radial sweeps are in the square's angle space, so only 1/8 steps are exact shares.
        bool exact = c.method != Image::FillMethod::Radial360 || std::fmod(c.amount * 8, 1.0f) == 0;
        if (exact)
            EXPECT_NEAR(area(l), 20000 * c.amount, 1.0f) << (int)c.method << " " << c.amount;
        else
            EXPECT_GT(area(l), 0) << (int)c.method << " " << c.amount;
    }
    // Which end a horizontal fill starts from.
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillOrigin = 1;
    img->fillAmount = 0.25f;
    step();
    Bounds2 b = bounds(ui().drawList());
    EXPECT_NEAR(b.x0, 410, 0.01f);
    EXPECT_NEAR(b.x1, 460, 0.01f);
}

TEST_F(UITest, SlicedImageKeepsCornersAndShrinksThemWhenSmall) {
    Image* img = image(centered("Panel", {0, 0}, {300, 200}));
    img->sprite = UISprites::Get("panel");
    img->type = Image::Type::Sliced;
    step();
    const UIDrawList& l = ui().drawList();
    EXPECT_EQ(l.vertices.size(), 9u * 4);
    EXPECT_NEAR(area(l), 300 * 200, 1);
    // The lower-left quad is exactly the 24-pixel border.
    EXPECT_NEAR(l.vertices[2].x - l.vertices[0].x, 24, 1e-3f);
    // Narrower than both borders: they share the width; the middle column disappears.
    img->rectTransform()->sizeDelta = {30, 200};
    step();
    EXPECT_EQ(ui().drawList().vertices.size(), 6u * 4);
    EXPECT_NEAR(area(ui().drawList()), 30 * 200, 1);
}

// Plain colour (no picture, or the white one named, in any image type) is drawn without a
// texture, in its place in the order: the pictures drawn before and after it stay apart.
TEST_F(UITest, PlainImagesDrawWithoutATexture) {
    image(centered("Coin", {0, 0}, {100, 100}))->sprite = UISprites::Get("coin");
    image(centered("Plain", {0, 0}, {300, 40}));
    Image* sliced = image(centered("White", {0, 0}, {200, 60}));
    sliced->sprite = UISprites::Get("white");
    sliced->type = Image::Type::Sliced;
    Image* filled = image(centered("Bar", {0, 0}, {200, 20}));
    filled->type = Image::Type::Filled;
    filled->fillAmount = 0.5f;
    image(centered("Heart", {0, 0}, {50, 50}))->sprite = UISprites::Get("heart_white");
    step();
    const UIDrawList& l = ui().drawList();
    ASSERT_EQ(l.commands.size(), 3u);
    EXPECT_EQ(l.commands[0].texture, UISprites::Atlas().get());
    EXPECT_EQ(l.commands[1].texture, nullptr);
    EXPECT_EQ(l.commands[2].texture, UISprites::Atlas().get());
    EXPECT_EQ(l.commands[0].indexCount, 6u);
    EXPECT_GE(l.commands[1].indexCount, 6u * 3);  // the plain, white and bar quads, one batch
    EXPECT_EQ(l.commands[2].indexCount, 6u);
}

TEST_F(UITest, DrawOrderFollowsTheHierarchyAndBatchesByTexture) {
    Image* back = image(centered("Back", {0, 0}, {400, 400}));
    back->color = Color(1, 0, 0, 1);
    Image* front = image(centered("Front", {0, 0}, {100, 100}));
    front->sprite = UISprites::Get("coin");
    RectTransform* label = centered("Label", {0, 0}, {300, 60});
    label->gameObject()->AddComponent<Text>()->text = "HELLO";
    step();
    const UIDrawList& l = ui().drawList();
    // The plain panel draws without a texture; pictures and glyphs share one texture, so the
    // picture and the label above it are one batch.
    ASSERT_EQ(l.commands.size(), 2u);
    EXPECT_EQ(l.commands[0].texture, nullptr);
    EXPECT_EQ(l.commands[0].indexCount, 6u);
    EXPECT_EQ(l.commands[1].texture, UISprites::Atlas().get());
    EXPECT_EQ(l.commands[1].firstIndex, 6u);
    EXPECT_EQ(Font::Default()->atlas().get(), UISprites::Atlas().get());
    EXPECT_EQ(l.vertices[0].r, 255);
    EXPECT_EQ(l.vertices[0].g, 0);
    EXPECT_EQ(l.vertices[4].r, 255);  // the coin's vertices (white tint) follow
    // Moving the back panel last draws it on top: its red quad comes last.
    back->transform()->SetAsLastSibling();
    step();
    const UIDrawList& m = ui().drawList();
    EXPECT_EQ(m.vertices.back().g, 0);
    EXPECT_EQ(m.vertices.back().r, 255);
    EXPECT_EQ(m.vertices[0].g, 255);
    // Inactive or disabled graphics draw nothing; a group fades its subtree.
    back->gameObject()->SetActive(false);
    front->SetEnabled(false);
    auto* group = label->gameObject()->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    step();
    ASSERT_EQ(ui().drawList().commands.size(), 1u);
    EXPECT_NEAR(ui().drawList().vertices[0].a, 128, 1);
    // Faded out entirely, the group's subtree is left out of the list, not drawn invisibly.
    const size_t faded = ui().drawList().vertices.size();
    group->alpha = 0;
    step();
    EXPECT_LT(ui().drawList().vertices.size(), faded);
    for (const UIVertex& v : ui().drawList().vertices) EXPECT_GT(v.a, 0);
}

TEST_F(UITest, OutlineDrawsFourShiftedCopiesBehind) {
    RectTransform* rt = centered("Title", {0, 0}, {400, 80});
    Text* t = rt->gameObject()->AddComponent<Text>();
    t->text = "I";
    t->fontSize = 40;
    t->color = Color(1, 1, 1, 0.5f);
    auto* o = rt->gameObject()->AddComponent<Outline>();
    o->effectColor = Color(0, 0, 0, 1);
    o->effectDistance = {3, -3};
    step();
    const UIDrawList& l = ui().drawList();
    ASSERT_EQ(l.vertices.size(), 5u * 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(l.vertices[k * 4].r, 0);
        EXPECT_NEAR(l.vertices[k * 4].a, 128, 1);  // follows the text's alpha
        EXPECT_NEAR(std::fabs(l.vertices[k * 4].x - l.vertices[16].x), 3, 1e-3f);
    }
    EXPECT_EQ(l.vertices[16].r, 255);
}

TEST_F(UITest, TextWrapsAlignsAndFits) {
    ASSERT_TRUE(Font::Default());
    RectTransform* rt = centered("Body", {0, 0}, {200, 300});
    Text* t = rt->gameObject()->AddComponent<Text>();
    t->fontSize = 30;
    t->text = "ONE";
    step();
    Vector2 one = t->textSize();
    EXPECT_GT(one.x, 30);
    EXPECT_LT(one.x, 200);
    t->text = "ONE TWO THREE FOUR";
    step();
    Vector2 many = t->textSize();
    EXPECT_LE(many.x, 200);
    EXPECT_NEAR(many.y / one.y, std::round(many.y / one.y), 1e-3f);
    EXPECT_GE(many.y / one.y, 2.0f);
    // Without wrapping it is one line wider than the rect.
    t->horizontalOverflow = Text::Wrap::Overflow;
    step();
    EXPECT_GT(t->textSize().x, 200);
    EXPECT_FLOAT_EQ(t->textSize().y, one.y);
    // Explicit line breaks and size tags change the height.
    t->text = "A\nB";
    EXPECT_NEAR(t->textSize().y, 2 * one.y, 1e-3f);
    t->text = "<size=60>A</size>";
    EXPECT_NEAR(t->textSize().y, 2 * one.y, 1e-3f);
    // Centred text sits around the rect's centre.
    t->text = "MID";
    t->alignment = TextAnchor::MiddleCenter;
    step();
    Bounds2 b = bounds(ui().drawList());
    EXPECT_NEAR((b.x0 + b.x1) * 0.5f, 360, 3);
    EXPECT_NEAR((b.y0 + b.y1) * 0.5f, 640, 6);
    // Best fit shrinks a long label into its box.
    t->text = "A VERY LONG LABEL THAT CANNOT FIT";
    t->horizontalOverflow = Text::Wrap::Overflow;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 8;
    t->resizeTextMaxSize = 60;
    step();
    EXPECT_LE(t->textSize().x, 200.5f);
    EXPECT_GT(t->textSize().x, 150);  // not shrunk further than needed
}

// The packer keeps a 2-texel gutter between pictures (bilinear filtering at a picture's edge
// reads one texel beyond it) and the font's glyphs, in the rows above, clear of all of them.
TEST(UISprites, PicturesKeepAGutterApartAndClearOfTheGlyphs) {
    auto atlas = UISprites::Atlas();
    ASSERT_TRUE(atlas && Font::Default());
    ASSERT_EQ(Font::Default()->atlas(), atlas);
    struct Rect {
        int x0, y0, x1, y1;  // texels, half open
        std::string what;
    };
    auto texels = [&](float u0, float v0, float u1, float v1, int grow, std::string what) {
        return Rect{(int)std::lround(u0 * atlas->width) - grow, (int)std::lround(v0 * atlas->height) - grow,
                    (int)std::lround(u1 * atlas->width) + grow, (int)std::lround(v1 * atlas->height) + grow,
                    std::move(what)};
    };
    std::vector<Rect> pictures;
    for (const std::string& name : UISprites::Names()) {
        auto s = UISprites::Get(name);
        ASSERT_TRUE(s) << name;
        // "white" is sampled 2 texels inside its picture.
        pictures.push_back(texels(s->u0, s->v0, s->u1, s->v1, name == "white" ? 2 : 0, name));
    }
    auto gap = [](const Rect& a, const Rect& b) {
        const int dx = std::max(a.x0 - b.x1, b.x0 - a.x1), dy = std::max(a.y0 - b.y1, b.y0 - a.y1);
        return std::max(dx, dy);  // < 0: they overlap
    };
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Rect& p = pictures[i];
        EXPECT_TRUE(p.x0 >= 2 && p.y0 >= 2 && p.x1 <= atlas->width - 2) << p.what << " is at the atlas's edge";
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GE(gap(p, pictures[j]), 2) << p.what << " and " << pictures[j].what;
    }
    for (uint32_t cp = 33; cp < 256; ++cp) {
        if (cp >= 127 && cp <= 160) continue;
        const Font::Glyph* g = Font::Default()->glyph(cp);
        ASSERT_TRUE(g) << cp;
        const Rect r = texels(g->u0, g->v0, g->u1, g->v1, 0, "glyph " + std::to_string(cp));
        for (const Rect& p : pictures) EXPECT_GE(gap(r, p), 1) << r.what << " is on " << p.what;
    }
}

TEST(UISprites, EveryPictureHasInkAndStaysInsideTheAtlas) {
    auto atlas = UISprites::Atlas();
    ASSERT_TRUE(atlas);
    for (const std::string& name : UISprites::Names()) {
        auto s = UISprites::Get(name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->texture, atlas);
        ASSERT_TRUE(s->u0 >= 0 && s->u1 <= 1 && s->v0 >= 0 && s->v1 <= 1 && s->u0 < s->u1 && s->v0 < s->v1) << name;
        int x0 = (int)(s->u0 * atlas->width), x1 = (int)(s->u1 * atlas->width);
        int y0 = (int)(s->v0 * atlas->height), y1 = (int)(s->v1 * atlas->height);
        int opaque = 0, total = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++total) opaque += atlas->at(x, y)[3] > 128;
        EXPECT_GT(opaque, total / 20) << name;
        if (name != "white" && name != "panel" && name != "bar" && name != "button") {
            EXPECT_LT(opaque, total) << name << " should have a transparent margin";
        }
    }
    EXPECT_EQ(Assets::Find<Sprite>("heart"), UISprites::Get("heart"));
}

// After the window's renderer has let the atlas's pixels go there is nothing to copy the
// pictures from: a font adopted then keeps its own glyph image, and the atlas stays as it was.
TEST(UISprites, AFontAdoptedAfterTheAtlasLeftTheHeapKeepsItsOwnImage) {
    const std::shared_ptr<Image2D> atlas = UISprites::Atlas();
    ASSERT_TRUE(Font::Default());
    ASSERT_FALSE(atlas->keepPixels);  // the UI atlas is the heap's largest image
    std::vector<uint8_t> pixels;
    pixels.swap(atlas->rgba);  // what the renderer does after the upload
    ASSERT_TRUE(atlas->released());
    std::shared_ptr<Font> other = Font::Load(Application::contentPath + "/fonts/DejaVuSans-Bold.ttf", 20);
    ASSERT_TRUE(other);
    const std::shared_ptr<Image2D> own = other->atlas();
    UISprites::AdoptFont(other);
    EXPECT_EQ(UISprites::Atlas(), atlas);
    EXPECT_EQ(other->atlas(), own);
    EXPECT_FALSE(own->released());
    EXPECT_EQ(Font::Default()->atlas(), atlas);
    atlas->rgba.swap(pixels);
}

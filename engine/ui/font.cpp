#include "engine/ui/font.h"

#include <cstdio>
#include <cstring>

// The glyphs are packed by stb's skyline packer (without it stb_truetype packs them in rows).
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "stb_rect_pack.h"
#include "stb_truetype.h"
#pragma GCC diagnostic pop

#include "engine/assets/assets.h"
#include "engine/core/content_cache.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/sprites.h"

uint32_t NextCodepoint(const std::string& s, size_t& i) {
    auto b = [&](size_t k) { return (uint32_t)(uint8_t)s[k]; };
    uint32_t c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += (size_t)n + 1;
    return cp;
}

namespace {
// A baked font as kept in the cache: the atlas size, the glyphs in code point order and the
// coverage image. Read back only when it is whole and of the same glyph count.
bool readBaked(bool shipped, uint64_t key, int& W, int& H, std::vector<unsigned char>& bitmap,
               std::vector<Font::Glyph>& glyphs) {
    std::string bytes;
    if (!(shipped ? ContentCache::ReadShipped("fonts", "baked", key, bytes)
                  : ContentCache::Read("fonts", "baked", key, bytes)))
        return false;
    int32_t size[2];
    const size_t head = sizeof size, table = glyphs.size() * sizeof(Font::Glyph);
    if (bytes.size() < head) return false;
    std::memcpy(size, bytes.data(), head);
    if (size[0] <= 0 || size[1] <= 0 || size[0] > 4096 || size[1] > 4096 ||
        bytes.size() != head + table + (size_t)size[0] * (size_t)size[1])
        return false;
    W = size[0];
    H = size[1];
    std::memcpy(glyphs.data(), bytes.data() + head, table);
    bitmap.assign(bytes.begin() + (std::ptrdiff_t)(head + table), bytes.end());
    return true;
}
void writeBaked(uint64_t key, int W, int H, const std::vector<unsigned char>& bitmap,
                const std::vector<Font::Glyph>& glyphs) {
    if (ContentCache::folder().empty()) return;
    const int32_t size[2] = {W, H};
    std::string bytes(reinterpret_cast<const char*>(size), sizeof size);
    bytes.append(reinterpret_cast<const char*>(glyphs.data()), glyphs.size() * sizeof(Font::Glyph));
    bytes.append(reinterpret_cast<const char*>(bitmap.data()), bitmap.size());
    ContentCache::Write("fonts", "baked", key, bytes);
}
}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path, float bakeSize, std::string* error) {
    std::string file;
    if (!ReadTextFile(path, file)) {
        if (error) *error = path + ": cannot open the font file";
        return nullptr;
    }
    // The file's bytes as they were read (no copy of a font of megabytes).
    const unsigned char* ttf = reinterpret_cast<const unsigned char*>(file.data());
    stbtt_fontinfo info;
    if (file.empty() || !stbtt_InitFont(&info, ttf, stbtt_GetFontOffsetForIndex(ttf, 0))) {
        if (error) *error = path + ": not a TrueType font";
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    size_t slash = path.find_last_of('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    font->name_ = base.substr(0, base.find_last_of('.'));
    font->bakeSize_ = bakeSize;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    float em = stbtt_ScaleForPixelHeight(&info, 1.0f);
    font->ascent_ = asc * em;
    font->descent_ = desc * em;
    font->lineGap_ = gap * em;

    // Beyond Latin-1 (which has the multiplication sign: a glyph baked twice is texture wasted).
    static const int extra[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
                                0x20AC, 0x2191, 0x2193, 0x2190, 0x2192, 0x2605, 0x221E};
    std::vector<int> cps;
    for (int c = 32; c < 127; ++c) cps.push_back(c);
    for (int c = 160; c < 256; ++c) cps.push_back(c);
    for (int c : extra)
        if (stbtt_FindGlyphIndex(&info, c)) cps.push_back(c);

    // The baked glyphs are kept in the user's cache folder, keyed by the font file, the size
    // and the program (its code picks the glyphs and packs them), or shipped beside the
    // program by its build (the web page's package).
    auto keyOf = [&](uint64_t program) {
        return ContentCache::Hash(file.data(), file.size(), ContentCache::Hash(&bakeSize, sizeof bakeSize, program));
    };
    const uint64_t program = ContentCache::ProgramKey();
    const uint64_t key = program ? keyOf(program) : 0;
    int W = 512, H = 512;
    std::vector<unsigned char> bitmap;
    std::vector<Glyph> glyphs(cps.size());
    if (!readBaked(true, keyOf(ContentCache::kShippedProgram), W, H, bitmap, glyphs) &&
        !(key && readBaked(false, key, W, H, bitmap, glyphs))) {
        std::vector<stbtt_packedchar> packed(cps.size());
        stbtt_pack_range range{};
        range.font_size = bakeSize;
        range.array_of_unicode_codepoints = cps.data();
        range.num_chars = (int)cps.size();
        range.chardata_for_range = packed.data();
        bool ok = false;
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
            bitmap.assign((size_t)W * H, 0);
            stbtt_pack_context pc;
            if (!stbtt_PackBegin(&pc, bitmap.data(), W, H, 0, 1, nullptr)) break;
            stbtt_PackSetOversampling(&pc, 2, 2);
            ok = stbtt_PackFontRanges(&pc, ttf, 0, &range, 1) != 0;
            stbtt_PackEnd(&pc);
            if (!ok) (attempt % 2 == 0 ? W : H) *= 2;
        }
        if (!ok) {
            if (error) *error = path + ": glyphs do not fit the atlas";
            return nullptr;
        }
        // The image ends below the lowest glyph (a gutter row, then the two rows of the solid
        // texel): the packer fills from the top, and the rows past it are empty (a megabyte
        // of texture at the bake size).
        int used = 0;
        for (const stbtt_packedchar& pcd : packed) used = std::max(used, (int)pcd.y1);
        H = std::min(H, used + 3);
        bitmap.resize((size_t)W * H);
        for (size_t k = 0; k < cps.size(); ++k) {
            const stbtt_packedchar& pcd = packed[k];
            Glyph& g = glyphs[k];
            g.x0 = pcd.xoff;
            g.x1 = pcd.xoff2;
            g.y0 = -pcd.yoff2;
            g.y1 = -pcd.yoff;
            g.u0 = pcd.x0 / (float)W;
            g.u1 = pcd.x1 / (float)W;
            g.v0 = 1.0f - pcd.y1 / (float)H;
            g.v1 = 1.0f - pcd.y0 / (float)H;
            g.advance = pcd.xadvance;
        }
        if (key) writeBaked(key, W, H, bitmap, glyphs);
    }
    auto atlas = std::make_shared<Image2D>(W, H);
    for (int y = 0; y < H; ++y) {
        uint8_t* p = atlas->at(0, H - 1 - y);  // the packer writes top-down
        const unsigned char* cover = bitmap.data() + (size_t)y * W;
        for (int x = 0; x < W; ++x, p += 4) {
            p[0] = p[1] = p[2] = 255;
            p[3] = cover[x];
        }
    }
    // A solid texel for underlines and caret-like quads drawn with the font's texture.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) atlas->at(W - 1 - x, y)[3] = 255;
    font->atlas_ = atlas;
    for (size_t k = 0; k < cps.size(); ++k) font->glyphs_[(uint32_t)cps[k]] = glyphs[k];
    font->fallback_ = &font->glyphs_['?'];
    return font;
}

void Font::Rehome(const std::shared_ptr<Image2D>& atlas, int x, int y) {
    float ow = (float)atlas_->width, oh = (float)atlas_->height, W = (float)atlas->width, H = (float)atlas->height;
    for (auto& [cp, g] : glyphs_) {
        g.u0 = (g.u0 * ow + x) / W, g.u1 = (g.u1 * ow + x) / W;
        g.v0 = (g.v0 * oh + y) / H, g.v1 = (g.v1 * oh + y) / H;
    }
    atlas_ = atlas;
}

const Font::Glyph* Font::glyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? fallback_ : &it->second;
}

std::string Font::DefaultPath(const std::string& contentDir) { return contentDir + "/fonts/DejaVuSans-Bold.ttf"; }

std::shared_ptr<Font> Font::LoadDefault(const std::string& path, std::string* error) {
    std::shared_ptr<Font> font = Load(path, kDefaultBakeSize, error);
    // The same face from Debian's package.
    if (!font) font = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", kDefaultBakeSize, nullptr);
    return font;
}

const std::shared_ptr<Font>& Font::Default() {
    static std::shared_ptr<Font> font;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string err;
        std::string path = DefaultPath(Application::contentPath);
        if (!UISprites::TakePreparedFont(path, font, err)) font = LoadDefault(path, &err);
        if (!font) {
            Log::Error(err);
        } else {
            Assets::Register<Font>(font->name(), font);
            UISprites::AdoptFont(font);
        }
    }
    return font;
}

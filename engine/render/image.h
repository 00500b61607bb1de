#pragma once
// A CPU-side RGBA8 image: sprites and font atlases are drawn into these by our own
// generators, then uploaded by the renderer. Rows run bottom to top like GL textures.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Tells an image from one made later at the same address (the renderer keeps its textures by
// address): every image, copies included, gets a number of its own.
struct ImageSerial {
    uint64_t value = Next();
    ImageSerial() = default;
    ImageSerial(const ImageSerial&) {}
    ImageSerial& operator=(const ImageSerial&) {
        value = Next();
        return *this;
    }
    static uint64_t Next() {
        static std::atomic<uint64_t> last{0};
        return ++last;
    }
};

struct Image2D {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    Image2D() = default;
    Image2D(int w, int h) : width(w), height(h), rgba((size_t)w * h * 4, 0) {}
    uint8_t* at(int x, int y) { return &rgba[((size_t)y * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
    // Bumped on every change so the renderer knows when to upload again.
    uint32_t version = 1;
    // False when nothing reads the pixels once the GPU has them (the UI atlas): a renderer
    // told it is the only one (Renderer::SetReleasesPixels) frees them after the upload and
    // keeps its texture for good. Width, height and version stay.
    bool keepPixels = true;
    bool released() const { return rgba.empty() && width > 0 && height > 0; }
    ImageSerial serial;
};

// A rectangle of a texture shown as one picture (world sprites, UI images). The rect is in
// texture coordinates (0..1, v up); pixelsPerUnit sizes a world sprite from its pixels.
struct Sprite {
    std::string name;
    std::shared_ptr<Image2D> texture;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float pixelsPerUnit = 100;
    float widthPixels() const { return texture ? (u1 - u0) * texture->width : 0; }
    float heightPixels() const { return texture ? (v1 - v0) * texture->height : 0; }
};

// The pixel rows (or columns), lo to hi, that a shape reaching `r` either side of `c` can touch
// on a side of `n` pixels, with a margin of two: a drawing that tests every pixel against its
// shape needs to walk only these to draw exactly what walking the whole side would.
struct PixelSpan {
    int lo, hi;
};
inline PixelSpan PixelsAround(float c, float r, int n) {
    r = std::fabs(r) + 2;
    return {std::max(0, (int)std::floor(c - r)), std::min(n - 1, (int)std::ceil(c + r))};
}

// PNG files for screenshots and golden images. Rows are flipped so that the file reads top
// to bottom as usual while Image2D keeps GL's bottom-up order.
bool WritePNG(const std::string& path, const Image2D& img);
bool ReadPNG(const std::string& path, Image2D& out);

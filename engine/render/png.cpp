/*
 * Writes and reads Image2D as PNG files through the stb libraries, whose implementations are
 * compiled in here with static linkage. Both directions reverse the row order, so a saved image
 * loads the same way up.
 */
#include <cstring>

#include "engine/render/image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

bool WritePNG(const std::string& path, const Image2D& img) {
    // Also refuses an image whose pixels were released after upload, which the row copies would
    // read past.
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() < (size_t)img.width * img.height * 4) return false;
    const int stride = img.width * 4;
    // Our images are bottom-up; a PNG is top-down.
    std::vector<uint8_t> flipped(img.rgba.size());
    for (int y = 0; y < img.height; ++y)
        std::memcpy(&flipped[(size_t)y * stride], &img.rgba[(size_t)(img.height - 1 - y) * stride], (size_t)stride);
    return stbi_write_png(path.c_str(), img.width, img.height, 4, flipped.data(), stride) != 0;
}

bool ReadPNG(const std::string& path, Image2D& out) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand any file to RGBA; n receives the file's own channel count. On
    // failure out stays untouched.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return false;
    out = Image2D(w, h);
    const int stride = w * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.rgba[(size_t)y * stride], data + (size_t)(h - 1 - y) * stride, (size_t)stride);
    stbi_image_free(data);
    ++out.version;
    return true;
}

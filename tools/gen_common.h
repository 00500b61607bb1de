#pragma once
// What the content generators share: writing a file (or a clip in its compact form) under the
// content folder and rounding numbers so that the files stay short and stable from run to run.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/clip.h"

namespace gen {
// The content folder the generator writes into.
inline std::string root;

inline bool Write(const std::string& rel, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", p.string().c_str());
        return false;
    }
    std::printf("wrote %s\n", p.string().c_str());
    return true;
}

// A clip made as text (the clip file format, engine/anim/clip.h) written as the compact file
// the game loads (`rel` is anim/<name>.clip): the same clip, read through its text.
inline bool WriteClip(const std::string& rel, const std::string& text) {
    std::string err;
    auto clip = ParseClip(text, rel, &err);
    if (!clip) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return false;
    }
    return Write(rel, ClipToFile(*clip));
}

// Four decimals, and never "-0.0" in the files.
inline double R(float v) {
    double r = std::round((double)v * 1e4) / 1e4;
    return r == 0 ? 0.0 : r;
}
}  // namespace gen

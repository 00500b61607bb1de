#pragma once
// What the content generators share: writing a file under the content folder and rounding
// numbers so that the files stay short and stable from run to run.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

// Four decimals, and never "-0.0" in the files.
inline double R(float v) {
    double r = std::round((double)v * 1e4) / 1e4;
    return r == 0 ? 0.0 : r;
}
}  // namespace gen

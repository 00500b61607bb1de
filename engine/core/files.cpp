#include "engine/core/files.h"

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

std::string ContentFile(const std::string& assetPath) {
    if (!assetPath.empty() && assetPath[0] == '/') return assetPath;
    return Application::contentPath + "/" + assetPath;
}

bool ReadTextFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // Sized once and read in one go (megabyte model files: no stream buffer copies).
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize((size_t)size);
    in.seekg(0);
    return in.read(out.data(), size) || size == 0;
}

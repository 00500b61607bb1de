#include "engine/core/files.h"

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

std::string ContentFile(const std::string& assetPath) {
    if (!assetPath.empty() && assetPath[0] == '/') return assetPath;
    return Application::contentPath + "/" + assetPath;
}

bool ReadTextFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

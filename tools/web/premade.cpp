// Run when the web page is built: draws what the page would otherwise draw on a player's first
// visit, the UI's pictures and the baked UI font, with the page's own code (this program is
// built for WebAssembly beside the page and run by node), into the folder the page ships them
// from (ContentCache's shipped folder, /made in the page's package).
//   node gf_web_premade.js <packed content folder> <output folder>
#include <filesystem>
#include <iostream>

#include "engine/core/content_cache.h"
#include "engine/core/engine.h"
#include "engine/ui/font.h"
#include "engine/ui/sprites.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gf_web_premade <packed content folder> <output folder>\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[2];
    std::error_code ec;
    fs::remove_all(out, ec);
    Application::contentPath = argv[1];
    // The files are written as the cache folder keeps them, under the key the page looks for
    // in what it ships.
    ContentCache::SetFolder(out.string());
    ContentCache::SetProgramKey(ContentCache::kShippedProgram);
    if (!Font::Default()) {
        std::cerr << "gf_web_premade: the UI font cannot be baked from " << argv[1] << "\n";
        return 1;
    }
    UISprites::Atlas();
    int files = 0;
    for (const char* kind : {"ui", "fonts"})
        for (const auto& e : fs::directory_iterator(out / kind, ec)) files += e.is_regular_file();
    if (files != 2) {
        std::cerr << "gf_web_premade: expected the pictures and the baked font in " << out << ", found " << files
                  << " files\n";
        return 1;
    }
    if (!ContentCache::PackShipped(out.string())) {
        std::cerr << "gf_web_premade: the files in " << out << " cannot be rewritten in the shipped form\n";
        return 1;
    }
    return 0;
}

// Renders every sound recipe of content/sounds to a WAV file, to listen to them outside
// the game:  render_sounds OUT_DIR [NAME...]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/synth.h"
#include "engine/core/engine.h"

// Returns 2 without an output folder, 1 if some recipe failed, else 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_sounds OUT_DIR [NAME...]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) names.push_back(argv[i]);
    // With no names given, each .json file counts by its stem, so hit.json becomes "hit".
    // Directory order is unspecified.
    if (names.empty())
        for (auto& e : fs::directory_iterator(Application::contentPath + "/sounds"))
            if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // An existing folder is no error here, and missing parents are created too.
    fs::create_directories(argv[1]);
    int bad = 0;
    for (const std::string& n : names) {
        auto clip = LoadSoundRecipe(n);
        if (!clip) {
            // A failure is counted and the loop goes on, so one bad recipe does not stop the
            // others.
            ++bad;
            continue;
        }
        std::string out = std::string(argv[1]) + "/" + n + ".wav";
        if (!WriteWav(out, *clip)) {
            std::fprintf(stderr, "%s: cannot write\n", out.c_str());
            ++bad;
            continue;
        }
        std::printf("%s  %.2f s\n", out.c_str(), clip->length());
    }
    // The count is reduced to 1 because exit statuses are commonly cut to 8 bits, where 256
    // failures would read as success.
    return bad ? 1 : 0;
}

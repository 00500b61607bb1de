/*
 * Takes one clip written as text through the compact byte form and back, first in memory with
 * ClipToFile and ClipFromFile, then through LoadClipFile on files in a temporary content folder.
 * The clip parsed from kClip is the reference that good results are compared with, field by field,
 * so a failure names the track and key. The folder is found through Application::contentPath,
 * process-wide state that is swapped for the loads and then set back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/clip.h"
#include "engine/core/engine.h"

namespace {
namespace fs = std::filesystem;

template <class V>
void ExpectSameKeys(const Keyframes<V>& a, const Keyframes<V>& b, const std::string& what) {
    EXPECT_EQ(a.times, b.times) << what;
    // An ASSERT in a void helper returns from that helper alone. It keeps the loop from indexing
    // past b, while the caller still goes on to the next channel.
    ASSERT_EQ(a.values.size(), b.values.size()) << what;
    for (size_t i = 0; i < a.values.size(); ++i) EXPECT_TRUE(a.values[i] == b.values[i]) << what << " key " << i;
}

void ExpectSameClip(const AnimationClip& a, const AnimationClip& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.loop, b.loop);
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    for (size_t i = 0; i < a.tracks.size(); ++i) {
        EXPECT_EQ(a.tracks[i].path, b.tracks[i].path);
        ExpectSameKeys(a.tracks[i].position, b.tracks[i].position, a.tracks[i].path + " position");
        ExpectSameKeys(a.tracks[i].rotation, b.tracks[i].rotation, a.tracks[i].path + " rotation");
        ExpectSameKeys(a.tracks[i].scale, b.tracks[i].scale, a.tracks[i].path + " scale");
    }
    ExpectSameKeys(a.rootPosition, b.rootPosition, "root position");
    ExpectSameKeys(a.rootRotation, b.rootRotation, "root rotation");
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) {
        EXPECT_EQ(a.events[i].time, b.events[i].time);
        EXPECT_EQ(a.events[i].functionName, b.events[i].functionName);
        EXPECT_EQ(a.events[i].arg.kind, b.events[i].arg.kind);
        // The payload is read both as an integer and as the float field, whatever the kind, so an
        // event that keeps its kind but loses its value still fails.
        EXPECT_EQ(a.events[i].arg.asInt(), b.events[i].arg.asInt());
        EXPECT_EQ(a.events[i].arg.f, b.events[i].arg.f);
    }
}

// Every part of the format: bone tracks of each kind, root motion, events of each argument.
const char* kClip = R"({"name": "Swing", "length": 0.8, "loop": false,
    "tracks": [{"path": "", "scale": [[0, 1, 1, 1], [0.8, 1.2, 1, 1]]},
               {"path": "hips/spine", "position": [[0, 0, 1, 0], [0.4, 0, 1.1, 0]],
                "rotation": [[0, 0, 0, 0], [0.4, 10, 170, 0], [0.8, 0, -170, 5]]}],
    "root": {"position": [[0, 0, 0, 0], [0.8, 0, 0, 1.5]], "rotation": [[0, 0, 0, 0], [0.8, 0, 30, 0]]},
    "events": [{"time": 0.6, "function": "Hit", "float": 2.5}, {"time": 0.2, "function": "Step", "int": 3},
               {"time": 0.7, "function": "Done", "bool": true}, {"time": 0.1, "function": "Begin"}]})";
}  // namespace

// The generators' compact clip file holds what its text holds; in a content folder it is
// what loads (a clip written by hand as text loads too); a file cut short or of another form
// is refused with a line naming it.
TEST(ClipFiles, CompactFileHoldsWhatItsTextHolds) {
    std::string err;
    auto text = ParseClip(kClip, "swing.clip.json", &err);
    ASSERT_TRUE(text) << err;
    const std::string whole = ClipToFile(*text);
    auto back = ClipFromFile(whole, "swing.clip", &err);
    ASSERT_TRUE(back) << err;
    // kClip lists its events at 0.6, 0.2, 0.7 and 0.1. The comparison goes by index, so the order
    // ParseClip leaves them in must survive the file.
    ExpectSameClip(*back, *text);

    const fs::path dir = fs::temp_directory_path() / ("gf-clip-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "anim");
    auto put = [&](const std::string& file, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the next load, and opening it truncates whatever the previous case wrote.
        std::ofstream(dir / "anim" / file, std::ios::binary) << bytes;
    };
    const std::string saved = Application::contentPath;
    Application::contentPath = dir.string();
    put("byhand.clip.json", kClip);
    auto byHand = LoadClipFile("byhand", &err);
    ASSERT_TRUE(byHand) << err;
    ExpectSameClip(*byHand, *text);
    // The text differs in name and has length 2 instead of 0.8, so loading the wrong file of the
    // pair cannot pass the comparison.
    put("both.clip.json", R"({"name": "Other", "length": 2})");
    put("both.clip", whole);
    auto both = LoadClipFile("both", &err);
    ASSERT_TRUE(both) << err;
    ExpectSameClip(*both, *text);
    const struct {
        const char* what;
        // The two swapped headers replace the first eight bytes and keep the rest of a good file,
        // so the refusal has to come from those bytes.
        std::string bytes;
    } bad[] = {{"cut short", whole.substr(0, whole.size() - 1)},
               {"another form", "GFCLIP00" + whole.substr(8)},
               {"a model file", "GFMODEL1" + whole.substr(8)},
               {"empty", ""}};
    for (const auto& b : bad) {
        put("bad.clip", b.bytes);
        // Without this, a message left by the previous case could satisfy the search for bad.clip.
        err.clear();
        EXPECT_FALSE(LoadClipFile("bad", &err)) << b.what;
        EXPECT_NE(err.find("bad.clip"), std::string::npos) << b.what << ": " << err;
    }
    Application::contentPath = saved;
    fs::remove_all(dir);
}

// Scene-file cost: parsing and building a city-sized scene, and copying a loaded template
// (what a level does for every coin, citizen and effect). Then the town's real scene file as
// a start reads it, beside the parsing alone of the same files into a JsonDoc and, for
// reference, by nlohmann's parser (what the loader used before).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_start.h"
#include "engine/assets/fields.h"
#include "engine/assets/json_doc.h"
#include "engine/assets/json_text.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/registry.h"

namespace {

class BenchProp : public Behaviour {
public:
    float speed = 1;
    int count = 0;
    Vector3 offset;
    Ref<Transform> target;
    std::vector<Ref<GameObject>> links;
};

// `blocks` streets of ten houses, each house with two children and a referencing component.
std::string CityText(int blocks) {
    std::string s = "{ \"objects\": [";
    for (int b = 0; b < blocks; ++b) {
        std::string street = "Street" + std::to_string(b);
        s += std::string(b ? "," : "") + "{ \"name\": \"" + street + "\", \"children\": [";
        for (int h = 0; h < 10; ++h) {
            std::string house = "House" + std::to_string(h);
            s += std::string(h ? "," : "") + "{ \"name\": \"" + house + "\", \"transform\": { \"position\": [" +
                 std::to_string(h * 4) + ", 0, " + std::to_string(b * 12) +
                 "], \"rotation\": [0, 90, 0] }, \"components\": [ { \"type\": \"BenchProp\", \"speed\": 2.5, "
                 "\"count\": 3, \"offset\": [0, 1, 0], \"target\": \"" +
                 street + "/" + house + "/Roof\", \"links\": [\"" + street + "/" + house + "/Door\", \"" + street +
                 "\"] } ], "
                 "\"children\": [ { \"name\": \"Roof\" }, { \"name\": \"Door\", \"active\": false } ] }";
        }
        s += "] }";
    }
    return s + "] }";
}

GF_INSTALL(BenchAssets) {
    GF_COMPONENT(BenchProp);
    GF_FIELDS(BenchProp, speed, count, offset, target, links);
}

void BM_LoadCityScene(benchmark::State& state) {
    AppInstall();
    GF_RUN_INSTALL_ONCE(BenchAssets);
    std::string text = CityText((int)state.range(0));
    for (auto _ : state) {
        Scene scene("bench");
        std::string error;
        if (!LoadSceneText(scene, text, "city.json", &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(scene.objects().size());
    }
    state.counters["objects"] = (double)state.range(0) * 31;
    state.SetItemsProcessed(state.iterations() * state.range(0) * 31);
}
BENCHMARK(BM_LoadCityScene)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_InstantiateTemplate(benchmark::State& state) {
    AppInstall();
    GF_RUN_INSTALL_ONCE(BenchAssets);
    BenchReset();
    Scene store("bench-templates");
    store.isTemplateStore = true;
    store.BeginBuild();
    std::string error;
    if (!LoadSceneText(store, CityText(1), "street.json", &error)) state.SkipWithError(error.c_str());
    store.EndBuild();
    const GameObject* street = store.rootObjects().front();
    for (auto _ : state) {
        GameObject* copy = Instantiate(street, Vector3(0, 0, 0), Quaternion::identity());
        benchmark::DoNotOptimize(copy);
        SceneManager::GetActiveScene().DestroyImmediate(copy);
    }
    state.counters["objects"] = 31;
    SceneManager::Shutdown();
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);

// The files a scene reads: the scene and every template it names, and theirs.
std::vector<std::string> SceneFiles(const std::string& scene) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::vector<std::string> todo = {scene};
    while (!todo.empty()) {
        std::string path = todo.back();
        todo.pop_back();
        if (!seen.insert(path).second) continue;
        std::string text, what;
        JsonDoc doc;
        if (!ReadTextFile(ContentFile(path), text) || !doc.Parse(text, what)) continue;
        files.push_back(text);
        std::vector<const JsonValue*> stack = {&doc.root()};
        while (!stack.empty()) {
            const JsonValue* j = stack.back();
            stack.pop_back();
            if (j->is_string()) {
                const std::string s = j->get<std::string>();
                if (FieldJson::IsTemplatePath(s)) todo.push_back(s);
            } else if (j->is_structured()) {
                for (const auto& e : *j) stack.push_back(&e);
            }
        }
    }
    return files;
}

struct TownFiles {
    std::string dir;
    std::vector<std::string> texts;
    size_t bytes = 0;
    TownFiles() {
        dir = BenchStart("assets-town");
        texts = SceneFiles("scenes/MENUCITY.json");
        for (auto& t : texts) bytes += t.size();
    }
    ~TownFiles() {
        SceneManager::Shutdown();
        std::filesystem::remove_all(dir);
    }
};

// The town scene built from its file with none of its templates loaded yet, as on a start
// (meshes, sprites and sounds stay loaded from a first build outside the timing).
void BM_TownSceneFromFiles(benchmark::State& state) {
    TownFiles town;
    SceneManager::LoadSceneNow("MENUCITY");
    for (auto _ : state) {
        state.PauseTiming();
        SceneManager::Shutdown();
        ClearTemplates();
        state.ResumeTiming();
        if (!SceneManager::LoadSceneNow("MENUCITY")) state.SkipWithError("the town did not load");
        benchmark::DoNotOptimize(SceneManager::GetActiveScene().objects().size());
    }
    state.counters["files"] = (double)town.texts.size();
    state.counters["KB"] = (double)town.bytes / 1024.0;
}
BENCHMARK(BM_TownSceneFromFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The parse alone of the same files: state.range(0) == 0 into a JsonDoc as the loader reads
// them, 1 by nlohmann's parser as the loader read them before.
void BM_TownFilesParse(benchmark::State& state) {
    TownFiles town;
    const bool library = state.range(0) == 1;
    for (auto _ : state)
        for (const std::string& t : town.texts) {
            if (library) {
                JsonText::Json doc = JsonText::Json::parse(t, nullptr, false, true);
                benchmark::DoNotOptimize(doc.size());
            } else {
                JsonDoc doc;
                std::string what;
                doc.Parse(t, what);
                benchmark::DoNotOptimize(doc.root().size());
            }
        }
    state.SetLabel(library ? "nlohmann (reference)" : "JsonDoc");
    state.SetBytesProcessed((int64_t)(state.iterations() * town.bytes));
}
BENCHMARK(BM_TownFilesParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

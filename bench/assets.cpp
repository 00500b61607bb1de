// Scene-file cost: parsing and building a city-sized scene, and copying a loaded template
// (what a level does for every coin, citizen and effect).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_start.h"
#include "engine/assets/fields.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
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

}  // namespace

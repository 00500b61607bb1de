#pragma once
// Every benchmark starts where a run starts: the program's facilities installed once (the
// list AppInit runs, app/app.cpp), then reset.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "engine/core/engine.h"

inline void BenchReset() {
    AppInstall();
    Engine::Reset();
}

// A headless run's start (AppReset: the 720x1280 screen, the content folder, the seed, the
// store) on a throwaway save folder named after the benchmark; returns that folder.
inline std::string BenchStart(const char* name, uint64_t seed = 1) {
    std::string tmpl = std::string("/tmp/gf-bench-") + name + "-XXXXXX";
    std::string dir = mkdtemp(tmpl.data());
    AppInstall();
    AppOptions o;
    o.headless = true;
    o.contentDir = std::string(GF_SOURCE_DIR) + "/content";
    o.seed = seed;
    o.saveDir = dir;
    std::string problem;
    if (!AppReset(o, problem)) {
        std::fprintf(stderr, "bench: %s\n", problem.c_str());
        std::exit(1);
    }
    return dir;
}

#pragma once
// Every benchmark starts where a run starts: the program's facilities installed once (the
// list AppInit runs, app/app.cpp), then reset.
#include "app/app.h"
#include "engine/core/engine.h"

inline void BenchReset() {
    AppInstall();
    Engine::Reset();
}

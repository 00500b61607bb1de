#include "engine/input/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"

void input::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    core::Install();
    Engine::AddFrameBeginHook([] { Input::BeginFrame(); });
    Engine::AddResetHook(input::Reset);
}

void input::Reset() { Input::Reset(); }

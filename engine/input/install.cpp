/*
 * Hooks input into the engine: after core is installed, each frame begin applies the queued
 * events.
 */
#include "engine/input/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"

void input::Install() {
    if (!Engine::FirstInstall(input::Reset)) return;
    core::Install();
    Engine::AddFrameBeginHook([] { Input::BeginFrame(); });
}

void input::Reset() { Input::Reset(); }

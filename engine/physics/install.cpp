#include "engine/physics/install.h"

#include "engine/assets/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() {
    GF_RUN_INSTALL(PhysicsComponents);
    GF_RUN_INSTALL(PhysicsFields);
}

void physics::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    core::Install();
    assets::Install();
    installFiles();
    Engine::AddResetHook(physics::Reset);
}

void physics::Reset() {}

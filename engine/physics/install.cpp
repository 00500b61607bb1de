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

namespace {
// The settings as the program starts, which a reset goes back to.
struct Settings {
    Vector3 gravity;
    bool queriesHitTriggers;
    float maxDepenetrationVelocity;
} g_installed;
}  // namespace

void physics::Install() {
    if (!Engine::FirstInstall(physics::Reset)) return;
    core::Install();
    assets::Install();
    installFiles();
    g_installed = {Physics::gravity, Physics::queriesHitTriggers, Physics::maxDepenetrationVelocity};
}

void physics::Reset() {
    Physics::gravity = g_installed.gravity;
    Physics::queriesHitTriggers = g_installed.queriesHitTriggers;
    Physics::maxDepenetrationVelocity = g_installed.maxDepenetrationVelocity;
    Physics::ResetCollisionMatrix();
}

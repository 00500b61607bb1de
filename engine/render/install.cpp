#include "engine/render/install.h"

#include "engine/anim/install.h"
#include "engine/assets/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() {
    GF_RUN_INSTALL(RenderComponents);
    GF_RUN_INSTALL(RenderDemo);
    GF_RUN_INSTALL(RenderMeshLoader);
}

void render::Install() {
    if (!Engine::FirstInstall(render::Reset)) return;
    core::Install();
    assets::Install();
    anim::Install();
    installFiles();
}

void render::Reset() {}

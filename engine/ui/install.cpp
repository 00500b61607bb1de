#include "engine/ui/install.h"

#include "engine/assets/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/input/install.h"
#include "engine/render/install.h"
#include "engine/tween/install.h"
#include "engine/ui/ad_overlays.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() {
    GF_RUN_INSTALL(Ui);
    GF_RUN_INSTALL(UiJoystick);
    GF_RUN_INSTALL(UiLoaders);
}

void ui::Install() {
    if (!Engine::FirstInstall(ui::Reset)) return;
    core::Install();
    assets::Install();
    render::Install();
    input::Install();
    tween::Install();
    installFiles();
}

void ui::Reset() { AdOverlays::Reset(); }

/*
 * Brings up the other facilities in a fixed order, then runs the registration blocks of this
 * facility's own files, four of which exist only in Emscripten builds.
 */
#include "engine/platform/install.h"

#include "engine/audio/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/haptics/install.h"
#include "engine/input/install.h"
#include "engine/physics/install.h"
#include "engine/prefs/install.h"
#include "engine/render/install.h"
#include "engine/ui/install.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() {
    GF_RUN_INSTALL(PlatformUISource);
#ifdef __EMSCRIPTEN__
    GF_RUN_INSTALL(WebAndroid);
    GF_RUN_INSTALL(WebAudio);
    GF_RUN_INSTALL(WebHaptics);
    GF_RUN_INSTALL(WebStore);
#endif
}

void platform::Install() {
    // A false result ends the call before any facility is installed.
    if (!Engine::FirstInstall(platform::Reset)) return;
    core::Install();
    input::Install();
    prefs::Install();
    haptics::Install();
    render::Install();
    audio::Install();
    ui::Install();
    physics::Install();
    installFiles();
}

// Does nothing, but must exist because Install passes it to FirstInstall.
void platform::Reset() {}

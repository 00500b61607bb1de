#include "engine/audio/install.h"

#include "engine/assets/install.h"
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() {
    GF_RUN_INSTALL(Audio);
    GF_RUN_INSTALL(AudioLoaders);
}

void audio::Install() {
    if (!Engine::FirstInstall(audio::Reset)) return;
    core::Install();
    assets::Install();
    installFiles();
}

void audio::Reset() {
    Mixer::Get().Reset();
    SoundSynthesis::Reset();
}

/*
 * Installs the core beneath haptics if Engine::FirstInstall accepts its Reset, and otherwise
 * returns at once.
 */
#include "engine/haptics/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/haptics/haptics.h"

void haptics::Install() {
    if (!Engine::FirstInstall(haptics::Reset)) return;
    core::Install();
}

void haptics::Reset() { Haptics::Reset(); }

/*
 * Installs core for localisation and hands the engine a reset that clears terms.
 */
#include "engine/loc/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/loc/loc.h"

void loc::Install() {
    if (!Engine::FirstInstall(loc::Reset)) return;
    core::Install();
}

void loc::Reset() { Loc::Reset(); }

/*
 * Chooses between the two looks once, in Start, so a later change of level shows only after the
 * next Start.
 */
#include "game/flow/Locker.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"

GF_INSTALL(Locker) {
    GF_COMPONENT(Locker);
    GF_FIELDS(Locker, locked, unlocked, unlockLevel);
}

void Locker::Start() {
    const int level = PlayerPrefs::GetInt("level", 1);
    // With unlockLevel 10, level 9 shows `locked` and level 10 `unlocked`.
    if (GameObject* u = unlocked.get()) u->SetActive(level >= unlockLevel);
    if (GameObject* l = locked.get()) l->SetActive(level < unlockLevel);
}

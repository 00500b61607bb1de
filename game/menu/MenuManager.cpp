/*
 * Start shows or hides up to four guide arrows from saved progress, and TriggerGuide stores the
 * "guide" flag that keeps an arrow hidden at later starts.
 */
#include "game/menu/MenuManager.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"

GF_INSTALL(MenuManager) {
    GF_COMPONENT(MenuManager);
    GF_FIELDS(MenuManager, guideArrows);
    GF_OPERATION(MenuManager, TriggerGuide);
}

namespace {
bool reached(int i) { return PlayerPrefs::GetInt("guide" + std::to_string(i)) == 1; }
}  // namespace

void MenuManager::Start() {
    const int level = PlayerPrefs::GetInt("level", 1);
    // At level 10 with no flags stored, arrows 0, 1 and 2 all show. Arrow 3 ignores the level and
    // looks at coins and "missionscons" instead.
    const bool shown[4] = {
        level >= 2 && !reached(0),
        level >= 10 && !reached(1),
        level >= 10 && !reached(2),
        !reached(3) && PlayerPrefs::GetFloat("coins") >= 50.0f && PlayerPrefs::GetInt("missionscons") != 1,
    };
    for (size_t i = 0; i < 4 && i < guideArrows.size(); ++i)
        if (GameObject* a = guideArrows[i].get()) a->SetActive(shown[i]);
}

void MenuManager::TriggerGuide(int id) {
    // Stored before the range check, so progress is kept even when the scene has no arrow for this
    // id.
    PlayerPrefs::SetInt("guide" + std::to_string(id), 1);
    if (id < 0 || (size_t)id >= guideArrows.size()) return;
    if (GameObject* a = guideArrows[(size_t)id].get()) Tweens::Scale(a->transform(), 0.0f, 0.2f);
}

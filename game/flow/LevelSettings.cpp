/*
 * Copies this level's two kill options into the scene's GameManager, if there is one.
 */
#include "game/flow/LevelSettings.h"

#include "engine/assets/fields.h"
#include "engine/core/scene.h"
#include "game/flow/GameManager.h"

GF_INSTALL(LevelSettings) {
    GF_COMPONENT(LevelSettings);
    GF_FIELDS(LevelSettings, sliceable, face);
}

void LevelSettings::Awake() {
    if (GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>()) {
        // False is copied as well, replacing whatever the manager had.
        gm->sliceable = sliceable;
        gm->face = face;
    }
}

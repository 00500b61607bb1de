#include "game/flow/Launch.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/services/Brevlo.h"

GF_INSTALL(Launch) { GF_COMPONENT(Launch); }

void Launch::Start() {
    const std::string cohort = Brevlo::GetPlayerCohort();
    if (cohort == "Less Ads") {
        Brevlo::SetInterstitialAdsDisplayConditions(30, 30, 10, -1);
    } else if (cohort == "Timer" || cohort == "Full Neck") {
        // These cohorts act elsewhere (timers at the first launch, titan necks in levels).
    }
    SceneManager::LoadScene("MENUCITY");
}

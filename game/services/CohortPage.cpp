/*
 * Shows a page naming the current cohort and lets a pick replace it. OpenCohortPage instantiates
 * the template, Start fills the label, and a pick writes to Brevlo before the label is refreshed.
 */
#include "game/services/CohortPage.h"

#include "engine/assets/fields.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"
#include "game/services/Brevlo.h"

GF_COMPONENT(CohortPage);
GF_FIELDS(CohortPage, currentTxt);
GF_OPERATION(CohortPage, Pick);
GF_OPERATION(CohortPage, Close);

namespace {
// Pick's argument is a position in this table, so reordering entries changes what an existing
// button selects: 2 gives "Timer".
const char* const kCohorts[] = {"", "Less Ads", "Timer", "Full Neck", "Less Onboarding"};

void showCurrent(const Ref<Text>& t) {
    const std::string c = Brevlo::GetPlayerCohort();
    if (Text* x = t.get()) x->text = "Now: " + (c.empty() ? std::string("none") : c);
}
}  // namespace

void CohortPage::Start() { showCurrent(currentTxt); }

void CohortPage::Pick(int index) {
    if (index < 0 || index >= (int)(sizeof kCohorts / sizeof kCohorts[0])) return;
    Brevlo::SetCohort(kCohorts[index]);
    // The label is read back from Brevlo rather than taken from the table, so it shows what the
    // service reports.
    showCurrent(currentTxt);
}

void CohortPage::Close() { Destroy(gameObject()); }

bool OpenCohortPage() {
    Scene& s = SceneManager::GetActiveScene();
    if (s.FindObjectOfType<CohortPage>(true)) return false;
    std::string error;
    const GameObject* page = LoadTemplate("prefabs/ui/cohort_page.json", &error);
    if (!page) {
        Log::Error(error);
        return false;
    }
    Instantiate(page);
    return true;
}

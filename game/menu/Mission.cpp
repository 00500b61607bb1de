/*
 * Shows one mission row and pays out its goal. Refresh reads the saved step under "missions" plus
 * the row's id, asks Missions for that goal and fills the widgets. Claim adds the shown reward to
 * the saved coins, moves the step on by one and calls Refresh again, so the row turns to its next
 * goal.
 */
#include "game/menu/Mission.h"

#include <cstdlib>

#include "engine/assets/fields.h"
#include "engine/core/numtext.h"
#include "engine/core/scene.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CoinManager.h"
#include "game/menu/Missions.h"
#include "game/services/Brevlo.h"

GF_COMPONENT(Mission);
GF_FIELDS(Mission, id, missionTxt, valueTxt, rewardTxt, buttonReward, diamondImg);
GF_OPERATION(Mission, Refresh);
GF_OPERATION(Mission, Claim);

namespace {
const Color kYellow{1, 0.9f, 0, 1};
const Color kGreen{0, 1, 0, 1};
}  // namespace

// Callers store the balance first; this only updates the display, and a scene without a
// CoinManager is left as it is.
void MissionPaid(Scene& scene, float balance) {
    // UPGRADE-REFRESH
    if (CoinManager* cm = scene.FindObjectOfType<CoinManager>()) CoinManager::RollCounter(cm->coinsTxt.get(), balance);
}

void Mission::Refresh() {
    int step = PlayerPrefs::GetInt("missions" + std::to_string(id), 0);
    MissionVar r = Missions::LoadMission(id, step);
    if (missionTxt) missionTxt->text = r.mission;
    if (valueTxt) valueTxt->text = std::to_string(r.value) + "/" + std::to_string(r.valueAim);
    if (rewardTxt) rewardTxt->text = std::to_string(r.reward);
    if (diamondImg) diamondImg->gameObject()->SetActive(true);
    if (valueTxt) valueTxt->color = kYellow;
    if (buttonReward) buttonReward->SetActive(false);
    if (r.value >= r.valueAim) {
        if (valueTxt) valueTxt->color = kGreen;
        if (buttonReward) buttonReward->SetActive(true);
    }
    // Past its last step a line reports 0 of 0, which passes the test above and turns the button
    // on. For the text "SOON" this block hides it again, so it must come after that test.
    if (r.mission == "SOON") {
        if (valueTxt) valueTxt->text = "";
        if (rewardTxt) rewardTxt->text = "";
        if (diamondImg) diamondImg->gameObject()->SetActive(false);
        if (buttonReward) buttonReward->SetActive(false);
    }
}

void Mission::Claim() {
    StartCoroutine(ShowAdFSCor());
    // Read before Refresh replaces the text with the next goal's reward. With 200 coins and "500"
    // shown, the balance becomes 700; an empty text pays 0.
    int reward = rewardTxt ? std::atoi(rewardTxt->text.c_str()) : 0;
    float balance = PlayerPrefs::GetFloat("coins") + (float)reward;
    PlayerPrefs::SetFloat("coins", balance);
    std::string key = "missions" + std::to_string(id);
    PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key) + 1);
    Haptics::MediumImpact();
    MissionPaid(*gameObject()->scene(), balance);
    Refresh();
}

// The wait lets the payment and the refreshed row come before the ad, which is requested only from
// level 3 on.
Routine Mission::ShowAdFSCor() {
    co_await WaitForSeconds{0.5f};
    if (PlayerPrefs::GetInt("level", 1) > 2) Brevlo::ShowInterstitial(nullptr, false, "");
}

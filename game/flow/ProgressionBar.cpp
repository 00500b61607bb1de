/*
 * Measures progress by the TitanManager components left in the scene and calls GameManager::Win
 * when the bar is nearly full. SetupCor takes the starting count shortly after Start, and
 * UpdateNbTitans counts again when called. Update does no counting: each frame it only eases the
 * fill towards the share those two numbers give.
 */
#include "game/flow/ProgressionBar.h"

#include <string>

#include "engine/assets/fields.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(ProgressionBar) {
    GF_COMPONENT(ProgressionBar);
    GF_FIELDS(ProgressionBar, img, player, end, lvlC, lvlN, nbTitansStart, nbTitans);
    GF_OPERATION(ProgressionBar, UpdateNbTitans);
    GF_OPERATION(ProgressionBar, UpdateNbTitanTxt);
}

namespace {
int titansPresent(Scene& s) { return (int)s.FindObjectsOfType<TitanManager>(true).size(); }
}  // namespace

Text* ProgressionBar::titanCount() const {
    GameManagerUI* ui = gameObject()->scene()->FindObjectOfType<GameManagerUI>(true);
    return ui ? ui->titanCount.get() : nullptr;
}

void ProgressionBar::Start() {
    // Kept at zero size until SetupCor has real numbers to show.
    if (Text* t = titanCount()) t->transform()->SetLocalScale(Vector3::zero());
    StartCoroutine(SetupCor());
}

Routine ProgressionBar::SetupCor() {
    co_await WaitForSeconds{0.2f};
    img = GetComponent<Image>();
    // A stored extreme is shown without overflowing the next level's number.
    int lvl = Mathf::Clamp(PlayerPrefs::GetInt("level", 1), 1, INT32_MAX - 1);
    if (lvlC) lvlC->text = std::to_string(lvl);
    if (lvlN) lvlN->text = std::to_string(lvl + 1);
    Scene& s = *gameObject()->scene();
    // A titan left switched off in the level never counts.
    for (TitanManager* t : s.FindObjectsOfType<TitanManager>(true))
        if (!t->gameObject()->activeInHierarchy()) Destroy(t);
    nbTitansStart = nbTitans = (float)titansPresent(s);
    if (img) img->fillAmount = 0;
    UpdateNbTitanTxt();
    // A level without titans is won at its end: "0/0 TITANS" would only puzzle, so the count stays away.
    if (Text* t = titanCount())
        if (nbTitansStart > 0) Tweens::Scale(t->transform(), 1.0f, 0.15f);
}

void ProgressionBar::Update() {
    // Zero before SetupCor has counted and in a level without titans; leaving here also avoids
    // dividing by zero below.
    if (nbTitansStart == 0) return;
    Image* bar = img.get();
    if (!bar) return;
    // Moves a tenth of the remaining way each frame: with 1 of 4 titans left the target is 0.75,
    // so an empty bar goes to 0.075, then 0.1425.
    bar->fillAmount = Mathf::Lerp(bar->fillAmount, 1 - nbTitans / nbTitansStart, 0.1f);
    // The easing only creeps up on 1, so 0.99 counts as full. With 10 titans, one survivor holds
    // the bar at 0.9 or below.
    if (bar->fillAmount > 0.99f) {
        if (GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>()) gm->Win();
        // Removes this component, not its object, so the filled bar stays on screen.
        Destroy(this);
    }
}

// Counts afresh instead of subtracting one, so repeated calls do no harm; a titan counts as killed
// once its TitanManager is gone.
void ProgressionBar::UpdateNbTitans() {
    nbTitans = (float)titansPresent(*gameObject()->scene());
    if (Text* t = titanCount()) Tweens::PunchScale(t->transform(), {0.05f, 0.05f, 0.05f}, 0.2f, 1, 0);
    UpdateNbTitanTxt();
}

std::string ProgressionBar::TitanText(int killed, int start) {
    return "<color=orange>" + std::to_string(killed) + "/" + std::to_string(start) + "</color> <size=30>" +
           ToUpperText(Loc::Get("Game.Titans")) + "</size>";
}

void ProgressionBar::UpdateNbTitanTxt() {
    // Killed is the start count less those present: 5 at the start and 3 left reads "2/5".
    if (Text* t = titanCount()) t->text = TitanText((int)(nbTitansStart - nbTitans), (int)nbTitansStart);
}

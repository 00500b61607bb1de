/*
 * Drives the menu from saved preferences: Awake and Start fill the captions and apply the sound
 * and haptic settings, and the switch buttons write those settings back. Play locks itself and
 * hands over to LoadingCor, which times the bar and the hints and then loads the level scene.
 * Opening and closing a page animates the page itself and the backdrop under its parent, and the
 * parent is what gets switched on and off. A widget reference that resolves to null is skipped.
 */
#include "game/menu/MenuManagerUI.h"

#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/haptics/haptics.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tweens.h"
#include "game/services/Brevlo.h"

GF_INSTALL(MenuManagerUI) {
    GF_COMPONENT(MenuManagerUI);
    GF_FIELDS(MenuManagerUI, LoadingUI, SettingsUI, soonTxt, levelTxt, timerTitle, holdingTitle, titleClicks,
              loadingBar, tutoTxts, soundButton, soundOnOff, hapticButton, hapticOnOff, buttonGDPR, citizensUI,
              citizenTxt, played);
    GF_REQUIRED(MenuManagerUI, LoadingUI, SettingsUI, soonTxt, levelTxt, loadingBar, soundButton, hapticButton,
                buttonGDPR, citizensUI, citizenTxt);
    GF_OPERATION(MenuManagerUI, Play);
    GF_OPERATION(MenuManagerUI, Soon);
    GF_OPERATION(MenuManagerUI, TitleStart);
    GF_OPERATION(MenuManagerUI, TitleStop);
    GF_OPERATION(MenuManagerUI, TitleClick);
    GF_OPERATION(MenuManagerUI, Settings);
    GF_OPERATION(MenuManagerUI, SoundSwitch);
    GF_OPERATION(MenuManagerUI, HapticSwitch);
    GF_OPERATION(MenuManagerUI, GDPR);
    GF_OPERATION(MenuManagerUI, ZarvoABtest);
    // Buttons and the console pass no object: the page the menu holds is the settings page.
    GF_OPERATION_FN(MenuManagerUI, OpenPage, [](MenuManagerUI& m, const CallArg&) { m.OpenPage(m.SettingsUI.get()); });
    GF_OPERATION_FN(MenuManagerUI, ClosePage,
                    [](MenuManagerUI& m, const CallArg&) { m.ClosePage(m.SettingsUI.get()); });
}

namespace {
int savedLevel() { return PlayerPrefs::GetInt("level", 1); }

void show(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

// Gives null both for a null page and for a page without a parent, so callers can pass an unset
// reference and test only the result.
GameObject* parentOf(GameObject* page) {
    Transform* p = page ? page->transform()->parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}

// The backdrop: the first image under the page's parent.
Image* backdropOf(GameObject* container) {
    return container ? container->GetComponentInChildren<Image>(true) : nullptr;
}

// An index outside the list leaves the present sprite alone, so a short picture list or an odd
// saved value does no harm.
void showPicture(const Ref<Image>& button, const std::vector<std::shared_ptr<Sprite>>& pics, int index) {
    Image* img = button.get();
    if (img && index >= 0 && (size_t)index < pics.size()) img->sprite = pics[(size_t)index];
}
}  // namespace

// The bounds are inclusive and tested in rising order: level 3 gives 5 seconds, level 4 gives 3
// and level 6 gives 1.5. LoadingCor takes 0.5 off the result for its second wait, so no value here
// should drop below that.
float MenuManagerUI::LoadingSeconds(int level) {
    if (level <= 1) return 7.5f;
    if (level <= 3) return 5.0f;
    if (level <= 5) return 3.0f;
    return 1.5f;
}

void MenuManagerUI::Awake() {
    show(LoadingUI, false);
    // Hides the parent rather than the page, so the backdrop goes with it; OpenPage switches the
    // same parent back on.
    if (GameObject* container = parentOf(SettingsUI.get())) container->SetActive(false);
    if (Text* t = levelTxt.get()) t->text = ToUpperText(Loc::Get("Generic.Level")) + " " + std::to_string(savedLevel());
    Haptics::SetEnabled(PlayerPrefs::GetInt("haptic", 1) == 1);
    // A player who switched sound off hears a silent town on the next launch too.
    AudioListener::volume = PlayerPrefs::GetInt("sound", 1) == 1 ? 1.0f : 0.0f;
    Brevlo::ShowGDPRBanner();
    // The callback holds its own copy of the reference and not the menu, so an answer that comes
    // after the menu is gone touches no dead object.
    Ref<GameObject> gdpr = buttonGDPR;
    Brevlo::RequestGdprApplicability([gdpr](bool applies) { show(gdpr, applies); });
}

void MenuManagerUI::Start() {
    // The banner starts at saved level 3.
    if (savedLevel() > 2) Brevlo::ShowBanner();
    const int citizens = PlayerPrefs::GetInt("citizens");
    show(citizensUI, citizens > 0);
    if (Text* t = citizenTxt.get()) t->text = std::to_string(citizens);
}

void MenuManagerUI::Play(bool hard) {
    // The flag is set on the first press and not cleared here, so a double tap can't report two
    // starts or run two loading coroutines.
    if (played) return;
    played = true;
    Brevlo::OnGameStarted(std::to_string(savedLevel()));
    Haptics::MediumImpact();
    StartCoroutine(LoadingCor(hard));
}

Routine MenuManagerUI::LoadingCor(bool hard) {
    const float seconds = LoadingSeconds(savedLevel());
    show(LoadingUI, true);
    if (Image* bar = loadingBar.get()) {
        bar->fillAmount = 0;
        // The bar fills over the whole loading time, which equals the two waits below added
        // together, so it is full as the scene loads. At level 1 that is 0.5 + 7.0 = 7.5 seconds.
        Tweens::FillAmount(bar, 1, seconds);
    }
    Text* first = tutoTxts.size() > 0 ? tutoTxts[0].get() : nullptr;
    Text* second = tutoTxts.size() > 1 ? tutoTxts[1].get() : nullptr;
    // Shrunk to nothing now so that the second hint stays unseen until its turn after the first
    // wait.
    if (second) second->transform()->SetLocalScale(Vector3::zero());
    if (first) {
        first->transform()->SetLocalScale(Vector3::zero());
        Tweens::Scale(first->transform(), 1.0f, 0.5f);
    }
    co_await WaitForSeconds{0.5f};
    // Looked up again instead of using the pointer from before the wait, because the text may have
    // been destroyed in the meantime.
    if (Text* t = tutoTxts.size() > 1 ? tutoTxts[1].get() : nullptr) Tweens::Scale(t->transform(), 1.0f, 0.5f);
    co_await WaitForSeconds{seconds - 0.5f};
    SceneManager::LoadScene(hard ? "GAME_HARD" : "GAME");
}

void MenuManagerUI::Soon() {
    Text* t = soonTxt.get();
    if (!t) return;
    t->transform()->SetLocalScale(Vector3::zero());
    Tweens::Scale(t->transform(), 1.2f, 0.8f);
    if (Outline* o = t->GetComponent<Outline>()) Tweens::Fade(o, 0, 0.8f);
    // From 2 to 0: above 1 draws fully opaque, so the notice holds before it fades.
    t->color.a = 2;
    Tweens::Fade(t, 0, 0.8f);
}

// A new press restarts the timer but keeps titleClicks, so earlier taps count towards the ten that
// Update asks for.
void MenuManagerUI::TitleStart() {
    holdingTitle = true;
    timerTitle = 0;
}
void MenuManagerUI::TitleStop() { holdingTitle = false; }
void MenuManagerUI::TitleClick() { ++titleClicks; }

// Time adds up only while the title is held. Past 4.5 seconds the click count picks the outcome:
// with ten or more the Launch scene is loaded, with fewer the cohort menu is shown.
void MenuManagerUI::Update() {
    if (!holdingTitle) return;
    timerTitle += Time::deltaTime;
    if (timerTitle <= 4.5f) return;
    if (titleClicks >= 10) {
        holdingTitle = false;  // one reset, however long the finger stays
        PlayerPrefs::SetInt("firstLaunch", 0);
        SceneManager::LoadScene("Launch");
    } else {
        Brevlo::ShowCohortDebugMenu();
    }
}

void MenuManagerUI::ZarvoABtest() { Brevlo::ShowCohortDebugMenu(); }

void MenuManagerUI::Settings() {
    OpenPage(SettingsUI.get());
    // Picture 0 stands for on and 1 for off, the reverse of the saved value, hence the swap.
    showPicture(soundButton, soundOnOff, PlayerPrefs::GetInt("sound", 1) == 1 ? 0 : 1);
    showPicture(hapticButton, hapticOnOff, PlayerPrefs::GetInt("haptic", 1) == 1 ? 0 : 1);
}

void MenuManagerUI::SoundSwitch() {
    const int cur = PlayerPrefs::GetInt("sound", 1);
    // The old value is also the index of the new state's picture. With sound on, cur is 1, so the
    // "off" picture at 1 is shown while now becomes 0 and the volume drops to 0.
    showPicture(soundButton, soundOnOff, cur);
    const int now = (cur + 1) % 2;
    PlayerPrefs::SetInt("sound", now);
    AudioListener::volume = now == 1 ? 1.0f : 0.0f;
}

void MenuManagerUI::HapticSwitch() {
    const int cur = PlayerPrefs::GetInt("haptic", 1);
    showPicture(hapticButton, hapticOnOff, cur);
    const int now = (cur + 1) % 2;
    PlayerPrefs::SetInt("haptic", now);
    Haptics::SetEnabled(now == 1);
    // Comes after SetEnabled, so the buzz that confirms switching on is not held back by the old
    // setting.
    if (now == 1) Haptics::Vibrate();
}

void MenuManagerUI::GDPR() { Brevlo::ShowGDPRSettings(); }

void MenuManagerUI::OpenPage(GameObject* page) {
    GameObject* container = parentOf(page);
    if (!container) return;
    container->SetActive(true);
    if (Image* back = backdropOf(container)) {
        // Starts the backdrop clear each time, so an alpha left by an earlier opening does not
        // flash up before the fade to 0.4.
        back->color.a = 0;
        Tweens::Fade(back, 0.4f, 0.2f);
    }
    page->transform()->SetLocalScale(Vector3::zero());
    Tweens::Scale(page->transform(), 1.0f, 0.2f);
}

void MenuManagerUI::ClosePage(GameObject* page) {
    // ClosePageCor uses the page without testing it, so a null or parentless page has to be turned
    // away here.
    if (page && parentOf(page)) StartCoroutine(ClosePageCor(page));
}

Routine MenuManagerUI::ClosePageCor(Ref<GameObject> page) {
    GameObject* container = parentOf(page.get());
    if (Image* back = backdropOf(container)) Tweens::Fade(back, 0, 0.1f);
    co_await WaitFor(Tweens::Scale(page->transform(), 0.0f, 0.1f));
    // The page is held as a Ref and its parent is looked up again after the wait; if the page was
    // destroyed meanwhile, this does nothing. Switching off any earlier would cut the shrink
    // short.
    if (GameObject* c = parentOf(page.get())) c->SetActive(false);
}

/*
 * Switches the level's panels from the start overlay to the play HUD and then to one end screen.
 * Start resets the panels, remembers the saved level and calls Play; Win, Fail, Bug and BugSpecial
 * end the level and share the `end` flag, so only the first of them takes effect. The button
 * operations store a level number where needed, then reload this scene or load the city.
 */
#include "game/flow/GameManagerUI.h"

#include <cmath>
#include <string>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/haptics/haptics.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"
#include "game/player/AudioManager.h"
#include "game/player/HP.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"

GF_INSTALL(GameManagerUI) {
    GF_COMPONENT(GameManagerUI);
    GF_FIELDS(GameManagerUI, MenuUI, GameUI, WinUI, FailUI, ReviveUI, BugUI, BugSpecialUI, completeTxt, tutoTxt,
              titanCount, heartImg, reviveCountdownTxt, play, end, winCoinsTxt, failCoinsTxt);
    GF_OPERATION(GameManagerUI, Play);
    GF_OPERATION(GameManagerUI, Win);
    GF_OPERATION(GameManagerUI, Fail);
    GF_OPERATION(GameManagerUI, Bug);
    GF_OPERATION(GameManagerUI, BugSpecial);
    GF_OPERATION(GameManagerUI, Revive);
    GF_OPERATION(GameManagerUI, Next);
    GF_OPERATION(GameManagerUI, HomeNext);
    GF_OPERATION(GameManagerUI, Home);
    GF_OPERATION(GameManagerUI, Restart);
}

namespace {
int savedLevel() { return PlayerPrefs::GetInt("level", 1); }

void show(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

// Loads the same scene again by name, so a new level number must be in the store before this call:
// Start reads it from there.
void reloadLevel() { SceneManager::LoadScene(SceneManager::GetActiveScene().name()); }

// The level's sounds outlive a button that changes the scene.
void playSound(std::vector<std::shared_ptr<AudioClip>> AudioManager::*list, float volume = 1) {
    // `list` picks which of the manager's clip lists is played; a scene without an AudioManager
    // stays silent.
    if (AudioManager* am = SceneManager::GetActiveScene().FindObjectOfType<AudioManager>())
        AudioManager::PlayDetached(am->*list, volume);
}
void click() { playSound(&AudioManager::button, 0.8f); }
}  // namespace

void GameManagerUI::Start() {
    show(MenuUI, true);
    show(WinUI, false);
    show(FailUI, false);
    show(ReviveUI, false);
    show(BugUI, false);
    show(BugSpecialUI, false);
    int lvl = playedLevel_ = savedLevel();
    // Upper-casing leaves "{1}" as it is, so the placeholder is still found afterwards.
    if (completeTxt) completeTxt->text = ReplaceAll(ToUpperText(Loc::Get("Win.Complete")), "{1}", std::to_string(lvl));
    if (tutoTxt) tutoTxt->gameObject()->SetActive(lvl == 2 || lvl == 3);
    if (lvl > 2) Brevlo::ShowBanner();
    Play();
}

void GameManagerUI::Play() {
    show(GameUI, true);
    play = true;
    // On saved levels 1 to 3 the overlay stays for about 3 s (2.5 s plus a 0.5 s shrink) although
    // `play` is already on; from level 4 it goes at once.
    if (savedLevel() < 4)
        StartCoroutine(StartOverlayCor());
    else
        show(MenuUI, false);
}

Routine GameManagerUI::StartOverlayCor() {
    co_await WaitForSeconds{2.5f};
    if (GameObject* m = MenuUI.get())
        if (m->transform()->childCount() > 0)
            if (Text* t = m->transform()->GetChild(0)->gameObject()->GetComponentInChildren<Text>(true))
                Tweens::Scale(t->transform(), 0.0f, 0.5f);
    // As long as the shrink above, so the text has gone before the panel is switched off.
    co_await WaitForSeconds{0.5f};
    show(MenuUI, false);
}

// playedLevel_ is 0 until Start has run; the store answers until then.
int GameManagerUI::playedLevel() const { return playedLevel_ > 0 ? playedLevel_ : savedLevel(); }

// Common ending for Win and Fail. A null screen still ends and reports the level; only the panel
// and its buttons are skipped.
void GameManagerUI::showResult(GameObject* screen, bool won) {
    if (end) return;
    Brevlo::OnGameFinished(won, 0, std::to_string(playedLevel()));
    hidePlayHud();
    end = true;
    if (screen) {
        screen->SetActive(true);
        for (Button* b : screen->GetComponentsInChildren<Button>(true)) {
            // Each button, inactive ones included, starts at zero size and grows to full size in
            // 0.2 s.
            b->transform()->SetLocalScale(Vector3::zero());
            Tweens::Scale(b->transform(), 1.0f, 0.2f);
        }
    }
    if (won) Haptics::Success();
    playSound(won ? &AudioManager::win : &AudioManager::fail);
    Ref<Text> coins = won ? winCoinsTxt : failCoinsTxt;
    GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>();
    // The sum is read now and passed on as a number; without a GameManager it is 0 and the text
    // stays at "+0".
    if (coins) StartCoroutine(CountUpCor(coins, gm ? gm->coinsEarned : 0));
}

void GameManagerUI::hidePlayHud() {
    show(GameUI, false);
    if (tutoTxt) tutoTxt->gameObject()->SetActive(false);
    // The hearts sit on the level's other canvas; under a result screen they would read as lost.
    if (HP* hp = gameObject()->scene()->FindObjectOfType<HP>()) hp->gameObject()->SetActive(false);
}

Routine GameManagerUI::CountUpCor(Ref<Text> txt, int coins) {
    if (!txt) co_return;
    txt->text = "+0";
    // Real time here too, or a frozen game clock would hold the count at "+0".
    co_await WaitForSecondsRealtime{0.35f};
    if (coins <= 0) co_return;
    playSound(&AudioManager::coin, 0.6f);
    // About 0.8 s whatever the sum, on real time (a revive offer may have left time frozen).
    const float seconds = 0.8f;
    for (float t = 0; t < seconds;) {
        co_await NextFrame{};
        // The text can disappear during any frame's wait, so it is checked again before each
        // write.
        if (!txt) co_return;
        t += Time::unscaledDeltaTime;
        // For 50 coins, t = 0.4 gives 0.5 and "+25". The last step may overshoot 0.8 s, but the
        // clamp holds it at 1, so the count ends on the exact sum.
        txt->text = "+" + std::to_string((int)std::lround(coins * Mathf::Clamp01(t / seconds)));
    }
    Tweens::PunchScale(txt->transform(), {0.2f, 0.2f, 0.2f}, 0.3f, 6, 1);
    playSound(&AudioManager::coin, 0.8f);
}

void GameManagerUI::Win() { showResult(WinUI.get(), true); }
void GameManagerUI::Fail() { showResult(FailUI.get(), false); }

// Ends the level without a report to Brevlo or a coin count, unlike Fail; with `end` set, a later
// Win or Fail is ignored.
void GameManagerUI::Bug() {
    if (end) return;
    end = true;
    hidePlayHud();
    show(BugUI, true);
    playSound(&AudioManager::fail);
}

// Same path as Bug, but with its own screen and the win sound.
void GameManagerUI::BugSpecial() {
    if (end) return;
    end = true;
    hidePlayHud();
    show(BugSpecialUI, true);
    playSound(&AudioManager::win);
}

void GameManagerUI::Revive() {
    click();
    // The revive itself belongs to the player's controller; reached by name so the screen
    // works with whichever controller the level carries.
    PlayerController* pc = gameObject()->scene()->FindObjectOfType<PlayerController>(true);
    const ComponentType* type = TypeRegistry::Get().Find("PlayerController");
    // With no controller in the scene or no such registered class, the press only makes the click
    // sound.
    if (!pc || !type) return;
    auto op = type->operations.find("Revive");
    if (op != type->operations.end()) op->second(*pc, CallArg{});
}

// The win already stored the next level; writing the level after the one played again
// changes nothing then, however often a button is pressed.
void GameManagerUI::Next() {
    click();
    // After level 5 each press writes 6; counting from savedLevel(), already 6 after the win,
    // would give 7.
    int next = playedLevel() + 1;
    PlayerPrefs::SetInt("level", next);
    Brevlo::OnGameStarted(std::to_string(next));
    reloadLevel();
}

// Stores the next level before Home loads the city. The click comes from Home, and unlike Next no
// game start is reported.
void GameManagerUI::HomeNext() {
    PlayerPrefs::SetInt("level", playedLevel() + 1);
    Home();
}

void GameManagerUI::Home() {
    click();
    SceneManager::LoadScene("MENUCITY");
}

void GameManagerUI::Restart() {
    click();
    // The saved level is the one the reloaded scene's Start will read, so the report matches what
    // is played next.
    Brevlo::OnGameStarted(std::to_string(savedLevel()));
    reloadLevel();
}

#include "game/flow/GameManager.h"

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/loc/loc.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/city/CoinManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/flow/ProgressionBar.h"
#include "game/player/AudioManager.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"
#include "game/titans/Npc.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(GameManager) {
    GF_COMPONENT(GameManager);
    GF_FIELDS(GameManager, dev, level, hard, citizen, sliceable, fovKill, face, levels, winFx, endPlatform, npc,
              titanMale, titanFemale, titanAngry, popup, play, end, GUI, camZ, endPlat, newtitan, coinsEarned, flash);
    GF_OPERATION(GameManager, Win);
    GF_OPERATION(GameManager, Fail);
}

namespace {
// A stored level far outside what play can reach (edited, or from a damaged save) is held
// within a billion either way, so the level arithmetic (+1 at the win, the template cycle)
// never overflows. -1 keeps its meaning: no template.
constexpr int kMaxLevel = 1000000000;
int savedLevel() { return Mathf::Clamp(PlayerPrefs::GetInt("level", 1), -kMaxLevel, kMaxLevel); }

Transform* mainCamera() {
    Camera* c = Camera::main();
    if (c) return c->transform();
    GameObject* go = SceneManager::GetActiveScene().FindWithTag("MainCamera");
    return go ? go->transform() : nullptr;
}
}  // namespace

int GameManager::TemplateIndex(int level, int n) {
    if (n <= 0) return -1;
    if (level > n) {
        // Past the list, the first four (the onboarding levels) never come back.
        if (n <= 4) return (level - 1) % n;
        return ((level - 1 - n) % (n - 4)) + 4;
    }
    int i = (level - 1) % n;
    return i < 0 ? i + n : i;
}

bool GameManager::RollCitizen(int level) {
    if (level == 9) return true;
    return level >= 10 && Random::value() < 0.7f;
}

void GameManager::Awake() {
    level = savedLevel();
    if (!levels.empty() && level != -1) {
        if (Brevlo::GetPlayerCohort() == "Less Onboarding") level = level + 1;
        BuildTemplate(TemplateIndex(level, (int)levels.size()));
    }
    Haptics::SetEnabled(PlayerPrefs::GetInt("haptic", 1) == 1);
    // The hero runs through the dead: bodies lying across the road would otherwise hold it
    // up, or lift it onto them, for as long as the finger keeps it heading that way.
    const int hero = LayerMask::NameToLayer("Player"), dead = LayerMask::NameToLayer("Wrap");
    if (hero >= 0 && dead >= 0) Physics::IgnoreLayerCollision(hero, dead);
    // The sound switch holds from the level's very first sound (its music plays on waking),
    // not only from the player's start step.
    AudioListener::volume = PlayerPrefs::GetInt("sound", 1) == 1 ? 1.0f : 0.0f;
    if (RollCitizen(level)) {
        citizen = true;
        PlayerController* pc = gameObject()->scene()->FindObjectOfType<PlayerController>();
        if (pc && npc) {
            Transform* p = pc->transform();
            Instantiate(npc.get(), p->position() + 15.0f * p->forward() - 3.0f * p->right(), Quaternion::identity());
        }
    }
    ReplaceTitans();
}

void GameManager::BuildTemplate(int first) {
    const int n = (int)levels.size();
    for (int k = 0; first >= 0 && k < n; ++k) {
        std::string err;
        if (const GameObject* t = LoadTemplate(levels[(size_t)((first + k) % n)], &err)) {
            const Transform* tt = t->transform();
            Instantiate(t, tt->position(), tt->rotation());
            return;
        }
        Log::Warn(err + "; the next level template is played instead");
    }
}

void GameManager::replacePass(float threshold, GameObject* below, GameObject* above, bool everyTitan) {
    std::vector<TitanManager*> titans;
    for (TitanManager* t : gameObject()->scene()->FindObjectsOfType<TitanManager>())
        if (t->enabled()) titans.push_back(t);
    for (TitanManager* t : titans) {
        float v = Random::value();
        GameObject* with = v <= threshold ? below : (everyTitan ? above : nullptr);
        if (!with) continue;
        Transform* old = t->transform();
        GameObject* copy = Instantiate(with, old->position(), old->rotation(), old->parent());
        if (copy) copy->transform()->SetLocalScale(old->localScale());
        Destroy(old->gameObject());
    }
}

void GameManager::ReplaceTitans() {
    if (level > 4) replacePass(0.4f, titanFemale.get(), titanMale.get(), true);
    if (level > 7) replacePass(0.1f, titanAngry.get(), nullptr, false);
    if (level > 20) replacePass(0.2f, titanAngry.get(), nullptr, false);
    if (hard) replacePass(0.9f, titanAngry.get(), nullptr, false);
}

void GameManager::Start() {
    GUI = gameObject()->scene()->FindObjectOfType<GameManagerUI>();
    if (Transform* cam = mainCamera()) camZ = cam->localPosition().z;
}

void GameManager::Update() {
    if (!play && Input::GetMouseButtonDown(0)) {
        play = true;
        if (GUI) GUI->Play();
    }
    // Development restart.
    if (Input::GetKeyDown(KeyCode::R)) SceneManager::LoadScene(SceneManager::GetActiveScene().name());
}

void GameManager::recordWin() {
    // The win is kept the moment it happens, the level and its rescued citizen together, so
    // a game closed on the win screen neither replays the level nor pays it twice.
    // (The kill loot is already credited at each kill.)
    wonLevel_ = savedLevel();
    PrefsBatch win;
    PlayerPrefs::SetInt("level", wonLevel_ + 1);
    if (citizen) PlayerPrefs::SetInt("citizens", Mathf::AddClamped(PlayerPrefs::GetInt("citizens", 0), 1));
    // A store that cannot be written keeps both waiting together in its journal (and its
    // side file), to land as one when saving works; the win is not called saved meanwhile.
    if (!win.Commit())
        Log::Warn("level: the win of level " + std::to_string(wonLevel_) + " is not saved yet (" +
                  PlayerPrefs::Trouble() + "); it is kept and saved as soon as saving works");
}

void GameManager::Shake(float amplitude, float seconds) {
    if (seconds <= 0) return;
    // The shake still to come; a weaker one leaves a stronger one as it is.
    const float now = shakeLeft_ > 0 ? shakeAmp_ * shakeLeft_ / shakeTime_ : 0;
    if (amplitude < now) return;
    shakeAmp_ = amplitude;
    shakeLeft_ = shakeTime_ = seconds;
}

void GameManager::StrikeFlash() {
    if (!flash) return;
    if (flashC_) StopCoroutine(flashC_);
    flashC_ = StartCoroutine(FlashCor());
}

Routine GameManager::FlashCor() {
    const float seconds = 0.3f, peak = 0.6f;
    for (float t = 0; t < seconds; t += Time::unscaledDeltaTime) {
        if (!flash) co_return;
        flash->color.a = peak * (1 - t / seconds);
        co_await NextFrame{};
    }
    if (flash) flash->color.a = 0;
}

void GameManager::LateUpdate() {
    if (shakeLeft_ <= 0 && shakeOffset_ == Vector3::zero()) return;
    Transform* cam = mainCamera();
    if (!cam) return;
    // Take back last frame's offset first, so tweens on the camera keep their own path.
    Vector3 p = cam->localPosition() - shakeOffset_;
    shakeOffset_ = Vector3::zero();
    if (shakeLeft_ > 0) {
        shakeLeft_ -= Time::unscaledDeltaTime;
        const float a = shakeAmp_ * std::max(0.0f, shakeLeft_) / shakeTime_;
        // A wobble of its own rather than the game's random source, whose draws the titans share.
        const float t = Time::unscaledTime;
        shakeOffset_ = {a * std::sin(t * 71.0f), a * std::sin(t * 53.0f + 1.3f), 0};
    }
    cam->SetLocalPosition(p + shakeOffset_);
}

void GameManager::Win() {
    if (end) return;
    end = true;
    Haptics::Success();
    recordWin();
    Scene& scene = *gameObject()->scene();
    PlayerController* pc = scene.FindObjectOfType<PlayerController>();
    if (pc && endPlatform) {
        Vector3 p = pc->transform()->position();
        endPlat = Instantiate(endPlatform.get(), {p.x, -140.0f, p.z}, Quaternion::identity());
    }
    // The label usually sits on the still hidden win screen, so hidden objects count too.
    for (GameObject* go : scene.objects())
        if (go->name == "NextLevelTxt")
            if (Text* t = go->GetComponent<Text>()) {
                t->text = ToUpperText(Loc::Get("Generic.Level")) + " " + std::to_string(wonLevel_ + 1);
                break;
            }
    if (pc) {
        Transform* t = pc->transform();
        pc->play = false;
        if (GameObject* plat = endPlat.get()) {
            Vector3 e = plat->transform()->position();
            Tweens::MoveX(t, e.x, 0.5f);
            Tweens::MoveZ(t, e.z, 0.5f);
        }
        if (Rigidbody* rb = pc->GetComponent<Rigidbody>()) rb->SetIsKinematic(true);
        Tweens::Rotate(t, {0, 180, 0}, 1.5f);
        if (GameObject* plat = endPlat.get()) {
            t->SetParent(plat->transform(), true);
            Tweens::LocalMoveY(t, 131.05f, 0.3f);
        }
        pc->UnHook();
        pc->SetEnabled(false);
        if (Transform* r = pc->Rotor2.get()) Tweens::LocalRotate(r, {0, 0, 0}, 1.0f);
    }
    if (GameObject* plat = endPlat.get()) Tweens::MoveY(plat->transform(), 40.0f, 2.0f);
    StartCoroutine(WinCor());
    if (citizen) {
        if (Npc* n = scene.FindObjectOfType<Npc>()) {
            Transform* nt = n->transform();
            if (GameObject* plat = endPlat.get()) nt->SetParent(plat->transform(), true);
            Tweens::LocalMove(nt, {4.4f, 131.05f, -5.64f}, 0.1f);
            Tweens::LocalRotate(nt, {0, -56, 0}, 0.1f);
            for (Transform* ch : nt->children())
                if (Animator* a = ch->gameObject()->GetComponentInChildren<Animator>()) {
                    if (a->HasParameter("Saved")) a->SetTrigger("Saved");
                    break;
                }
        }
    }
}

Routine GameManager::PopupCor(const char* term, float hold) {
    RectTransform* rt = popup.get();
    if (!rt) co_return;
    if (Text* t = rt->GetComponentInChildren<Text>(true)) t->text = ToUpperText(Loc::Get(term));
    Tweens::Scale(rt->transform(), 1.0f, 0.2f);
    co_await WaitForSeconds{hold};
    if (RectTransform* r = popup.get()) Tweens::Scale(r->transform(), 0.0f, 0.2f);
}

Routine GameManager::WinCor() {
    co_await WaitForSeconds{0.2f};
    PlayerController* pc = gameObject()->scene()->FindObjectOfType<PlayerController>(true);
    if (pc && pc->anim) pc->anim->SetTrigger("Idle");
    co_await WaitForSeconds{1.3f};
    if (Transform* cam = mainCamera())
        if (winFx) Instantiate(winFx.get(), cam->position() + 1.5f * cam->forward(), Quaternion::identity(), cam);
    if (GUI) GUI->Win();
    co_await WaitForSeconds{0.5f};
    if (citizen) {
        co_await PopupCor("Win.NewCitizen1", 1.5f);
        co_await WaitForSeconds{0.2f};
        co_await PopupCor("Win.NewCitizen2", 1.2f);
        // The new-titan popup grows over the citizen popup's shrink.
        if (newtitan) co_await PopupCor("Win.NewTitan", 1.5f);
    } else if (newtitan) {
        co_await PopupCor("Win.NewTitan", 1.5f);
    }
    if (wonLevel_ > 2) Brevlo::ShowInterstitial();
}

void GameManager::Fail() {
    if (end) return;
    end = true;
    if (GUI) GUI->Fail();
    if (savedLevel() > 2) Brevlo::ShowInterstitial();
}

void GameManager::KillTitan(GameObject* fx, PlayerController* player, Vector3 pos, int loot) {
    coinsEarned += loot;
    StartCoroutine(KillTitanCor(fx, player, pos, loot));
}

Routine GameManager::KillTitanCor(Ref<GameObject> fx, Ref<PlayerController> player, Vector3 pos, int loot) {
    Haptics::MediumImpact();
    if (fx) Instantiate(fx.get(), pos, Quaternion::identity());
    co_await WaitForSecondsRealtime{0.1f};
    if (PlayerController* pc = player.get())
        if (Rigidbody* rb = pc->GetComponent<Rigidbody>()) {
            rb->SetIsKinematic(false);
            if (sliceable) rb->AddForce(-400.0f * pc->transform()->forward(), ForceMode::Force);
        }
    Tweens::To<float>([] { return Time::timeScale; }, [](const float& v) { Time::timeScale = v; }, 1.0f, 0.3f);
    if (CoinManager* cm = gameObject()->scene()->FindObjectOfType<CoinManager>())
        cm->AddCoins(loot, Random::Range(3, 5));
    if (AudioManager* am = gameObject()->scene()->FindObjectOfType<AudioManager>())
        AudioManager::PlayDetached(am->coin, 0.7f);
    co_await WaitForSeconds{0.2f};
    if (ProgressionBar* bar = gameObject()->scene()->FindObjectOfType<ProgressionBar>()) bar->UpdateNbTitans();
}

Routine GameManager::CamFx() {
    Transform* cam = mainCamera();
    if (!cam) co_return;
    Ref<Transform> c = cam;
    // Our camera sits behind the hero on its pivot's -z, looking along +z: pushing it in
    // towards the strike is a step along +z.
    co_await WaitFor(Tweens::LocalMoveZ(cam, camZ + fovKill, 0.5f));
    if (!c) co_return;
    co_await WaitFor(Tweens::LocalMoveZ(c.get(), camZ, 0.5f));
    if (!c) co_return;
    co_await WaitFor(Tweens::LocalMoveZ(c.get(), camZ, 0.1f));
    if (!c) co_return;
    Tweens::LocalMoveZ(c.get(), camZ, 0.0f);
}

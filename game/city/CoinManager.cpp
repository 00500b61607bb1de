#include "game/city/CoinManager.h"

#include <cmath>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/city/CoinFx.h"

GF_INSTALL(CoinManager) {
    GF_COMPONENT(CoinManager);
    GF_FIELDS(CoinManager, coinFxParent, coinsFxEnd, coinsTxt, lerpCoinsSpeed, lerpCoins, progCoins, startCoins,
              coinImg);
    GF_OPERATION(CoinManager, AddCoin);
    GF_OPERATION(CoinManager, LerpCoins);
    GF_OPERATION(CoinManager, CoinFx);
}

namespace {
float balance() { return PlayerPrefs::GetFloat("coins", 0); }

float shownNumber(const Text* t) {
    float v = 0;
    if (t && ParseNumber(t->text, v)) return v;
    return 0;
}
}  // namespace

void CoinManager::Start() {
    if (coinsTxt) coinsTxt->text = NumberText(balance());
}

Transform* CoinManager::container() const {
    Text* t = coinsTxt.get();
    return t ? t->transform()->parent() : nullptr;
}

void CoinManager::showEffectsLayer() {
    if (Transform* p = coinFxParent.get())
        if (Transform* layer = p->parent()) layer->gameObject()->SetActive(true);
}

void CoinManager::AddCoin() {
    showEffectsLayer();
    if (Transform* c = container()) Tweens::PunchScale(c, {0.05f, 0.05f, 0.05f}, 0.3f, 1, 0);
    PlayerPrefs::SetFloat("coins", balance() + 1);
    if (coinsTxt) coinsTxt->text = NumberText(balance());
}

void CoinManager::AddCoins(int coins, int visuals) {
    showEffectsLayer();
    StartCoroutine(AddCoinsCor(coins, visuals));
}

Routine CoinManager::AddCoinsCor(int coins, int visuals) {
    StartCoroutine(CoinFxCor(visuals));
    PlayerPrefs::SetFloat("coins", balance() + (float)coins);
    co_await WaitForSeconds{0.2f};
    LerpCoins();
}

void CoinManager::CoinFx(int visuals) { StartCoroutine(CoinFxCor(visuals)); }

Routine CoinManager::CoinFxCor(int visuals) {
    Vector2 centre{Screen::width * 0.5f, Screen::height * 0.5f};
    if (Camera* cam = Camera::main()) {
        Transform* t = cam->transform();
        Vector3 s = cam->WorldToScreenPoint(t->position() + t->forward());
        centre = {s.x, s.y};
    }
    for (int i = 0; i < visuals; ++i) {
        float fx = Random::Range(0.9f, 1.1f);
        float fy = Random::Range(0.85f, 1.15f);
        OneCoinFx({centre.x * fx, centre.y * fy});
        co_await WaitForSeconds{0.15f};
    }
}

void CoinManager::OneCoinFx(Vector2 RectPos) {
    Image* tmpl = coinImg.get();
    if (!tmpl) return;
    GameObject* go =
        Instantiate(tmpl->gameObject(), {RectPos.x, RectPos.y, 0}, Quaternion::identity(), coinFxParent.get());
    if (!go) return;
    if (auto* fx = go->GetComponent<::CoinFx>()) fx->EndPos = coinsFxEnd ? coinsFxEnd->transform() : nullptr;
}

void CoinManager::LerpCoins() {
    showEffectsLayer();
    if (Transform* c = container()) Tweens::PunchScale(c, {0.05f, 0.05f, 0.05f}, 0.3f, 1, 0);
    startCoins = shownNumber(coinsTxt.get());
    lerpCoins = true;
}

void CoinManager::Update() {
    if (!lerpCoins) return;
    Text* t = coinsTxt.get();
    float target = balance();
    if (t) t->text = NumberText(RoundHalfEven(Mathf::Lerp(startCoins, target, progCoins)));
    progCoins += lerpCoinsSpeed * Time::deltaTime;
    if (progCoins >= 1) {
        if (t) t->text = NumberText(target);
        progCoins = 0;
        lerpCoins = false;
    }
}

std::string CoinManager::RollText(float value, bool truncate) {
    return NumberText(truncate ? std::trunc(value) : RoundHalfEven(value));
}

TweenPtr CoinManager::RollCounter(Text* counter, float balance, bool truncate) {
    if (!counter) return nullptr;
    Ref<Text> txt = counter;
    return Tweens::Value(
        shownNumber(counter), balance, 0.3f,
        [txt, truncate](float v) {
            if (Text* t = txt.get()) t->text = RollText(v, truncate);
        },
        counter);
}

void CoinManager::RefuseShake(Behaviour& owner, Transform* shaken) {
    if (!shaken) return;
    TweenPtr punch = Tweens::PunchScale(shaken, {0.1f, 0.1f, 0.1f}, 0.2f, 1, 1);
    owner.StartCoroutine(RefuseShakeCor(shaken, punch));
}

Routine CoinManager::RefuseShakeCor(Ref<Transform> shaken, TweenPtr punch) {
    co_await WaitFor(punch);
    if (Transform* t = shaken.get()) Tweens::Scale(t, 1.0f, 0.0f);
}

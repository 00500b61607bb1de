#include "game/city/CoinFx.h"

#include "engine/assets/fields.h"
#include "engine/haptics/haptics.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

GF_INSTALL(CoinFx) {
    GF_COMPONENT(CoinFx);
    GF_FIELDS(CoinFx, lerp, speed, progression, StartPos, EndPos, StartSize, EndSize, RT);
}

void CoinFx::Start() {
    RT = GetComponent<RectTransform>();
    Vector3 p = transform()->position();
    StartPos = {p.x, p.y};
    if (RT) StartSize = RT->size();
    StartCoroutine(WaitCor());
    transform()->SetLocalScale(Vector3::zero());
    Tweens::Scale(transform(), 1.0f, 0.2f);
}

Routine CoinFx::WaitCor() {
    co_await WaitForSeconds{0.5f};
    lerp = true;
}

void CoinFx::Update() {
    if (!lerp) return;
    Transform* end = EndPos.get();
    if (!end) {
        // The counter went away with its panel: nothing left to land on.
        Destroy(gameObject());
        return;
    }
    Vector3 target = end->position();
    Vector2 at = Vector2::Lerp(StartPos, {target.x, target.y}, progression);
    transform()->SetPosition({at.x, at.y, 0});
    if (RT) RT->sizeDelta = Vector2::Lerp(StartSize, EndSize, progression);
    progression += speed * Time::deltaTime;
    if (progression >= 1) {
        transform()->SetPosition(end->position());
        if (RT) RT->sizeDelta = EndSize;
        progression = 0;
        lerp = false;
        Haptics::Selection();
        Tweens::PunchScale(end, {0.05f, 0.05f, 0.05f}, 0.2f, 1, 0);
        Destroy(gameObject());
    }
}

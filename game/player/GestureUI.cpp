/*
 * Shows a hand icon for drags and a short pop for taps, both driven by the pointer. Update handles
 * the drag and the release, while UnClick is called from outside when a shot is fired. The two
 * share the hand, so a counter of running taps decides when a release may hide it.
 */
#include "game/player/GestureUI.h"

#include "engine/assets/fields.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

GF_INSTALL(GestureUI) {
    GF_COMPONENT(GestureUI);
    GF_FIELDS(GestureUI, clickFx, hand, prevPos, timerClick, clic);
    GF_OPERATION(GestureUI, UnClick);
    GF_OPERATION(GestureUI, UnClickElse);
}

bool GestureUI::handShown() const { return hand && hand->gameObject()->activeSelf(); }

void GestureUI::showHand(bool on) {
    if (hand) hand->gameObject()->SetActive(on);
}

void GestureUI::Start() { showHand(false); }

void GestureUI::Update() {
    if (Input::GetMouseButtonDown(0)) {
        timerClick = Time::deltaTime;
        clic = true;
    } else if (clic) {
        timerClick += Time::deltaTime;
    }
    Vector3 pos = Input::mousePosition();
    Vector2 d{pos.x - prevPos.x, pos.y - prevPos.y};
    // A press must last over 0.15 s before it counts as a drag, and the hand appears once the
    // pointer moves more than one pixel in a frame.
    if (Input::GetMouseButton(0) && timerClick > 0.15f && hand) {
        if (!handShown() && d.magnitude() > 1.0f) showHand(true);
        hand->transform()->SetPosition(pos);
    }
    if (Input::GetMouseButtonUp(0) && handShown() && tapsShowing_ == 0) showHand(false);
    prevPos = pos;
}

void GestureUI::UnClick() {
    if (!hand) return;
    Vector3 pos = Input::mousePosition();
    Transform* h = hand->transform();
    h->SetPosition(pos);
    showHand(true);
    Tweens::PunchScale(h, {0.3f, 0.3f, 0.3f}, 0.5f, 10, 1);
    if (!clickFx) {
        ++tapsShowing_;
        StartCoroutine(ClickCor(nullptr));
        return;
    }
    GameObject* fx = Instantiate(clickFx.get(), pos, Quaternion::identity(), h->parent());
    Tweens::Scale(fx->transform(), 1.1f, 0.5f);
    if (auto* img = fx->GetComponent<Image>()) {
        // The tween can outlive the image, so both callbacks go through a Ref and check it.
        Ref<Image> ref = img;
        Tweens::To<float>([ref] { return ref ? ref->color.a : 0.0f; },
                          [ref](const float& a) {
                              if (ref) ref->color.a = a;
                          },
                          0.0f, 0.5f, img);
    }
    ++tapsShowing_;
    StartCoroutine(ClickCor(fx));
}

void GestureUI::UnClickElse() { showHand(false); }

// Hides the hand after 0.3 s and removes the effect at 0.5 s, when its tweens end. For two taps
// 0.1 s apart the counter goes from 2 to 1 at the first timeout, which leaves the hand up, and to
// 0 at the second, which hides it.
Routine GestureUI::ClickCor(Ref<GameObject> fx) {
    co_await WaitForSeconds{0.3f};
    if (--tapsShowing_ == 0) showHand(false);
    co_await WaitForSeconds{0.2f};
    if (fx) Destroy(fx.get());
}

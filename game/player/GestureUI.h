#pragma once
// The level's touch feedback: a hand icon that follows a dragging finger, and the tap
// effect (hand pop and a growing, fading ring) shown when a hook shot is fired.
#include "engine/core/behaviour.h"

class RectTransform;

class GestureUI : public Behaviour {
public:
    Ref<GameObject> clickFx;  // template of the tap effect (carries an image)
    Ref<RectTransform> hand;
    Vector3 prevPos;
    float timerClick = 0;
    bool clic = false;

    void UnClick();      // tap feedback at the pointer
    void UnClickElse();  // hides the hand
    Routine ClickCor(Ref<GameObject> fx);

    void Start() override;
    void Update() override;

private:
    bool handShown() const;
    void showHand(bool on);
    // Tap feedbacks still holding the hand up. The release of the very tap that fired the
    // shot must not hide it, whichever of the hook and this component updates first.
    int tapsShowing_ = 0;
};

#pragma once
// Tween shortcuts for the UI: alpha fades, colours, image fills and anchored positions.
//     Tweens::Fade(image, 0, 0.5f);
//     Tweens::FillAmount(bar, 0.75f, 0.3f)->SetUpdate(true);
//     Tweens::AnchorPosY(panel, -400, 0.4f)->From();
// Each is bound to its component: destroying it ends the tween silently.
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace Tweens {
TweenPtr Fade(Graphic* g, float alpha, float duration);  // Image or Text colour alpha
TweenPtr Fade(Outline* o, float alpha, float duration);
TweenPtr Fade(CanvasGroup* g, float alpha, float duration);
TweenPtr ColorTo(Graphic* g, const Color& to, float duration);
TweenPtr FillAmount(Image* image, float to, float duration);
TweenPtr AnchorPos(RectTransform* rt, const Vector2& to, float duration);
TweenPtr AnchorPosX(RectTransform* rt, float to, float duration);
TweenPtr AnchorPosY(RectTransform* rt, float to, float duration);
TweenPtr SizeDelta(RectTransform* rt, const Vector2& to, float duration);
}  // namespace Tweens

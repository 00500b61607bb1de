/*
 * Builds tweens that animate a single property of a UI component. Each function wraps the
 * component in a Ref and hands To a getter, a setter, the end value and the duration, with the
 * component itself as the last argument. Both lambdas test the Ref on every call, so a dead
 * component reads as a default value and writes do nothing.
 */
#include "engine/ui/ui_tweens.h"

namespace Tweens {
TweenPtr Fade(Graphic* g, float alpha, float duration) {
    Ref<Graphic> r = g;
    return To<float>([r] { return r ? r->color.a : 0.0f; },
                     [r](const float& v) {
                         // Writes alpha alone, so red, green and blue set elsewhere during the
                         // fade survive.
                         if (r) r->color.a = v;
                     },
                     alpha, duration, g);
}

TweenPtr Fade(Outline* o, float alpha, float duration) {
    Ref<Outline> r = o;
    return To<float>([r] { return r ? r->effectColor.a : 0.0f; },
                     [r](const float& v) {
                         if (r) r->effectColor.a = v;
                     },
                     alpha, duration, o);
}

// Changes only alpha; interactable and blocksRaycasts keep their values even when the group
// reaches 0.
TweenPtr Fade(CanvasGroup* g, float alpha, float duration) {
    Ref<CanvasGroup> r = g;
    return To<float>([r] { return r ? r->alpha : 0.0f; },
                     [r](const float& v) {
                         if (r) r->alpha = v;
                     },
                     alpha, duration, g);
}

// Drives all four channels, alpha included, so a Fade running on the same graphic competes with it
// for alpha.
TweenPtr ColorTo(Graphic* g, const Color& to, float duration) {
    Ref<Graphic> r = g;
    return To<Color>([r] { return r ? r->color : Color(); },
                     [r](const Color& v) {
                         if (r) r->color = v;
                     },
                     to, duration, g);
}

TweenPtr FillAmount(Image* image, float to, float duration) {
    Ref<Image> r = image;
    return To<float>([r] { return r ? r->fillAmount : 0.0f; },
                     [r](const float& v) {
                         // Clamps each step as well as the end value: a target of 1.4 becomes 1,
                         // and a step of 1.05 is stored as 1.
                         if (r) r->fillAmount = Mathf::Clamp01(v);
                     },
                     Mathf::Clamp01(to), duration, image);
}

TweenPtr AnchorPos(RectTransform* rt, const Vector2& to, float duration) {
    Ref<RectTransform> r = rt;
    return To<Vector2>([r] { return r ? r->anchoredPosition : Vector2(); },
                       [r](const Vector2& v) {
                           if (r) r->anchoredPosition = v;
                       },
                       to, duration, rt);
}

// Touches x only, so it can run beside AnchorPosY on one object, whereas AnchorPos writes both
// axes.
TweenPtr AnchorPosX(RectTransform* rt, float to, float duration) {
    Ref<RectTransform> r = rt;
    return To<float>([r] { return r ? r->anchoredPosition.x : 0.0f; },
                     [r](const float& v) {
                         if (r) r->anchoredPosition.x = v;
                     },
                     to, duration, rt);
}

TweenPtr AnchorPosY(RectTransform* rt, float to, float duration) {
    Ref<RectTransform> r = rt;
    return To<float>([r] { return r ? r->anchoredPosition.y : 0.0f; },
                     [r](const float& v) {
                         if (r) r->anchoredPosition.y = v;
                     },
                     to, duration, rt);
}

// Writes width and height together, so two overlapping calls overwrite each other.
TweenPtr SizeDelta(RectTransform* rt, const Vector2& to, float duration) {
    Ref<RectTransform> r = rt;
    return To<Vector2>([r] { return r ? r->sizeDelta : Vector2(); },
                       [r](const Vector2& v) {
                           if (r) r->sizeDelta = v;
                       },
                       to, duration, rt);
}
}  // namespace Tweens

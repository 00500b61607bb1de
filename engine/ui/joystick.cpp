/*
 * Turns a press and drag of mouse button 0 into two axis values and moves the stick's images to
 * match. Refresh samples the input, and the axis, value and held getters go through it before they
 * answer. Enabling a stick makes it the source of both axes in place of the one before. LateUpdate
 * then shows and places the images from the sampled state.
 */
#include "engine/ui/joystick.h"

#include "engine/assets/fields.h"
#include "engine/input/input.h"

GF_INSTALL(UiJoystick) {
    GF_COMPONENT(VirtualJoystick);
    GF_FIELDS(VirtualJoystick, background, knob, radius, deadZone, hideWhenReleased);
}

namespace {
Ref<VirtualJoystick> g_feeding;  // the stick the axes read (the last one enabled)
}

void VirtualJoystick::OnEnable() {
    g_feeding = this;
    Input::SetAxisSource("Horizontal", [] { return g_feeding ? g_feeding->axis("Horizontal") : 0.0f; });
    Input::SetAxisSource("Vertical", [] { return g_feeding ? g_feeding->axis("Vertical") : 0.0f; });
    held_ = false;
    value_ = {};
    Show(false);
}

void VirtualJoystick::OnDisable() {
    // A stick that another has replaced must leave the axes alone, or it would cut off the newer
    // one.
    if (g_feeding.get() == this) {
        g_feeding = nullptr;
        Input::ClearAxisSource("Horizontal");
        Input::ClearAxisSource("Vertical");
    }
    held_ = false;
    value_ = {};
}

void VirtualJoystick::Refresh() {
    // The first caller in a frame does the sampling, so an axis read before Update already sees
    // this frame's input.
    if (frame_ == Time::frameCount) return;
    frame_ = Time::frameCount;
    Vector3 m = Input::mousePosition();
    Vector2 p{m.x, m.y};
    if (Input::GetMouseButtonDown(0)) {
        UISystem* ui = gameObject()->scene() ? gameObject()->scene()->findSystem<UISystem>() : nullptr;
        Button* b = ui ? ui->ButtonAt(p) : nullptr;
        // Decided only at the press: dragging over a button later doesn't release the stick.
        held_ = !(b && b->IsInteractable());
        origin_ = p;
    }
    if (!Input::GetMouseButton(0)) held_ = false;
    if (!held_) {
        value_ = {};
        return;
    }
    Canvas* c = GetComponentInParent<Canvas>();
    float scale = c ? c->scaleFactor() : 1.0f;
    // The floor avoids dividing by zero. With radius 110 and scale 2, r is 220, so a 110 pixel
    // drag reads 0.5.
    float r = std::max(1e-3f, radius * scale);
    Vector2 v = Vector2::ClampMagnitude(p - origin_, r) / r;
    if (v.magnitude() <= deadZone) v = {};
    value_ = v;
}

float VirtualJoystick::axis(const std::string& name) {
    if (!isActiveAndEnabled()) return 0;
    Refresh();
    if (name == "Horizontal") return value_.x;
    if (name == "Vertical") return value_.y;
    return 0;
}

Vector2 VirtualJoystick::value() {
    Refresh();
    return value_;
}

bool VirtualJoystick::held() {
    Refresh();
    return held_;
}

void VirtualJoystick::Update() { Refresh(); }

void VirtualJoystick::Show(bool on) {
    if (!hideWhenReleased) on = true;
    if (RectTransform* b = background.get())
        if (b->gameObject()->activeSelf() != on) b->gameObject()->SetActive(on);
    // A knob on the background's own object was already switched above.
    if (RectTransform* k = knob.get())
        if (k->gameObject() != (background ? background->gameObject() : nullptr) && k->gameObject()->activeSelf() != on)
            k->gameObject()->SetActive(on);
}

void VirtualJoystick::LateUpdate() {
    Refresh();
    Show(held_);
    if (!held_) return;
    Canvas* c = GetComponentInParent<Canvas>();
    float scale = c ? c->scaleFactor() : 1.0f;
    if (RectTransform* b = background.get()) b->transform()->SetPosition({origin_.x, origin_.y, 0});
    if (RectTransform* k = knob.get()) {
        Vector2 at = origin_ + value_ * (radius * scale);
        k->transform()->SetPosition({at.x, at.y, 0});
    }
}

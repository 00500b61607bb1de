#pragma once
// An on-screen stick that appears where the finger goes down: the knob follows the finger
// within `radius` (canvas units) of that point and the axes "Horizontal" and "Vertical"
// read the knob's offset in [-1, 1]. Released, both axes are 0 and the stick hides.
// Put it on a full-screen RectTransform under a Canvas, with `background` and `knob`
// images as children; a press that lands on a button does not grab the stick.
#include "engine/ui/ui.h"

class VirtualJoystick : public Behaviour {
public:
    Ref<RectTransform> background;
    Ref<RectTransform> knob;
    float radius = 110;
    float deadZone = 0.0f;  // fraction of the radius read as 0
    bool hideWhenReleased = true;

    // The axis value now ("Horizontal" or "Vertical"); up to date whatever ran first.
    float axis(const std::string& name);
    Vector2 value();
    bool held();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { OnDisable(); }
    void Update() override;
    void LateUpdate() override;

private:
    void Refresh();
    void Show(bool on);
    Vector2 origin_, value_;
    bool held_ = false;
    uint64_t frame_ = ~0ull;
};

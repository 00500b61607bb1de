/*
 * Projects the target to the screen late in each frame, moves the element there, then eases its
 * alpha towards shown or hidden. The move comes first because the fit test reads the element's
 * rectangle at its new place.
 */
#include "game/city/WorldPin.h"

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/city/CityUI.h"

GF_INSTALL(WorldPin) {
    GF_COMPONENT(WorldPin);
    GF_FIELDS(WorldPin, target, offset);
}

void WorldPin::Start() { city_ = gameObject()->scene()->FindObjectOfType<CityUI>(true); }

void WorldPin::LateUpdate() {
    Transform* t = target.get();
    Camera* cam = Camera::main();
    if (!t || !cam) return;
    Vector3 s = cam->WorldToScreenPoint(t->position() + offset);
    const bool inFront = s.z > 0;
    // A point behind the camera can still project to coordinates inside the screen.
    if (!inFront) s = {-10000, -10000, 0};
    transform()->SetPosition({s.x, s.y, 0});
    CanvasGroup* g = GetComponent<CanvasGroup>();
    RectTransform* rt = GetComponent<RectTransform>();
    if (!g || !rt) return;
    bool clear = inFront;
    if (clear) {
        const UIRect r = rt->screenRect();
        clear = r.x >= 0 && r.y >= 0 && r.xMax() <= (float)Screen::width && r.yMax() <= (float)Screen::height;
        if (clear)
            if (CityUI* ui = city_.get()) clear = !ui->Covers(r);
    }
    // Covers a quarter of the remaining gap, 0 to 0.25 to 0.4375, which alone would only creep
    // towards the end; the last hundredth therefore snaps.
    const float a = Mathf::Lerp(g->alpha, clear ? 1.0f : 0.0f, kFade);
    g->alpha = a < 0.01f ? 0.0f : a > 0.99f ? 1.0f : a;
}

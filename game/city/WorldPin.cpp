#include "game/city/WorldPin.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"

GF_COMPONENT(WorldPin);
GF_FIELDS(WorldPin, target, offset);

void WorldPin::LateUpdate() {
    Transform* t = target.get();
    Camera* cam = Camera::main();
    if (!t || !cam) return;
    Vector3 s = cam->WorldToScreenPoint(t->position() + offset);
    if (s.z <= 0) s = {-10000, -10000, 0};
    transform()->SetPosition({s.x, s.y, 0});
}

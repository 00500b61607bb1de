#include "game/city/FollowSmoothCity.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "game/city/CityUI.h"

GF_INSTALL(FollowSmoothCity) {
    GF_RECORD(CurveKey, time, value);
    GF_RECORD(AnimationCurve, keys);
    GF_COMPONENT(FollowSmoothCity);
    GF_FIELDS(FollowSmoothCity, ObjToFollow, smooth, accuracy, x, y, z, offsetHome, rotHome, offsetCity, rotCity,
              offsetTitanlab, rotTitanlab, offsetCitybase, rotCitybase, Ycity, speed, range, time, offset, rot, city);
    GF_REQUIRED(FollowSmoothCity, ObjToFollow);
    GF_OPERATION(FollowSmoothCity, CalculateOffset);
}

float AnimationCurve::Evaluate(float t) const {
    const size_t n = keys.size();
    if (n == 0) return 0;
    if (t <= keys[0].time) return keys[0].value;
    if (t >= keys[n - 1].time) return keys[n - 1].value;
    size_t i = 1;
    while (keys[i].time < t) ++i;
    const CurveKey &a = keys[i - 1], &b = keys[i];
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    // Slopes from the neighbours (one-sided at the ends), then a cubic Hermite segment.
    auto slope = [&](size_t k) {
        size_t lo = k > 0 ? k - 1 : k, hi = k + 1 < n ? k + 1 : k;
        float dt = keys[hi].time - keys[lo].time;
        return dt > 0 ? (keys[hi].value - keys[lo].value) / dt : 0.0f;
    };
    const float u = (t - a.time) / span, u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * span * slope(i - 1) + (-2 * u3 + 3 * u2) * b.value +
           (u3 - u2) * span * slope(i);
}

void FollowSmoothCity::CalculateOffset() {
    if (ObjToFollow) offset = transform()->position() - ObjToFollow->position();
}

void FollowSmoothCity::Start() {
    city = gameObject()->scene()->FindObjectOfType<CityUI>(true);
    offset = offsetHome;
    rot = rotHome;
}

void FollowSmoothCity::FixedUpdate() {
    Transform* target = ObjToFollow.get();
    if (!target) return;
    CityUI* ui = city.get();
    const Vector3 p = target->position();
    if (ui && ui->city) {
        time += speed * Time::fixedDeltaTime;
        if (time > 1) time = 0;
        rotCitybase.y = Ycity.Evaluate(time) * range;
        offset = Vector3::Lerp(offset, offsetCitybase, 0.02f);
        rot = Vector3::Lerp(rot, rotCitybase, 0.02f);
    } else if (ui && ui->titanlab) {
        offset = Vector3::Lerp(offset, offsetTitanlab, 0.1f);
        rot = Vector3::Lerp(rot, rotTitanlab, 0.1f);
    } else if (p.magnitude() > 2) {
        offset = Vector3::Lerp(offset, offsetCity + target->forward(), 0.1f);
        rot = Vector3::Lerp(rot, rotCity, 0.1f);
    } else {
        offset = Vector3::Lerp(offset, offsetHome, 0.1f);
        rot = Vector3::Lerp(rot, rotHome, 0.1f);
    }
    const Vector3 goal = (p + offset) * accuracy;
    const Vector3 P = Vector3::Lerp(transform()->position(), goal, smooth);
    Vector3 cam = transform()->position();
    if (x) cam.x = P.x;
    if (y) cam.y = P.y;
    if (z) cam.z = P.z;
    transform()->SetPosition(cam);
    transform()->SetRotation(Quaternion::Euler(rot));
}

#pragma once
// The city camera: eases between the home, town, titan lab and city base views and follows
// the walking character on chosen axes, once per physics step.
#include <vector>

#include "engine/core/behaviour.h"

class CityUI;

// A curve through keys, smooth between them (tangents from the neighbouring keys), held
// flat beyond the first and last key.
struct CurveKey {
    float time = 0;
    float value = 0;
};
struct AnimationCurve {
    std::vector<CurveKey> keys;
    float Evaluate(float t) const;
};

class FollowSmoothCity : public Behaviour {
public:
    Ref<Transform> ObjToFollow;
    float smooth = 0.1f;
    float accuracy = 0.6f;
    bool x = false;
    bool y = false;
    bool z = false;
    Vector3 offsetHome;
    Vector3 rotHome;
    Vector3 offsetCity;
    Vector3 rotCity;
    Vector3 offsetTitanlab;
    Vector3 rotTitanlab;
    Vector3 offsetCitybase;
    Vector3 rotCitybase;
    AnimationCurve Ycity;
    float speed = 0.3f;
    float range = 1;
    float time = 0;
    Vector3 offset;
    Vector3 rot;
    Ref<CityUI> city;

    void CalculateOffset();

    void Start() override;
    void FixedUpdate() override;
};

#pragma once
// Keeps the character in view of the camera it sits on: a dead titan (or a cut piece of one)
// that stands between the camera and the character, or that the camera has gone into, fades
// to a ghost until it is out of the way again; level ground between them (a wall the
// character is carried onto swings the camera into the street) draws the camera in front of it.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/layers.h"

class SightLine : public Behaviour {
public:
    Ref<Transform> target;   // the character; the object tagged "Player" when left empty
    float fadeAlpha = 0.2f;  // how much of a body in the way still shows
    float fadeSpeed = 6;     // alpha per second of real time, both ways
    float nearby = 1.5f;     // a body part this close to the camera fades too (it would fill the view)
    float grace = 0.8f;      // seconds a body round the character shows in full: the kill is seen
    float margin = 0.5f;     // slack of the quick box test before the exact one
    LayerMask blockers;      // level surfaces the camera may not look through

    // A body to keep out of the way from now on (its renderers and colliders below it).
    void Watch(GameObject* body);
    // How much of the view `body`'s colliders take: Hero when the straight line from the
    // camera to the character passes through one, the camera is inside one or one is within
    // `nearby` of it (faded at once); Around when only the picture just round the character
    // (above its head, to either side) is covered (faded once `grace` has passed).
    enum class Cover { None, Around, Hero };
    Cover Covers(GameObject* body) const;

    void Start() override;
    void LateUpdate() override;

private:
    struct Watched {
        Ref<GameObject> body;
        float alpha = 1;
        float age = 0;  // real seconds since the watch began
    };
    std::vector<Watched> watched_;
    Vector3 pull_;  // how far in the camera was drawn last frame, in its parent's space
    void keepInFront();
    Vector3 eye() const;
    Vector3 aim() const;
};

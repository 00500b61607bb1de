/*
 * Moves the object a fraction of the way to a scaled goal on each enabled axis, using an offset
 * that CalculateOffset can take from the current positions.
 */
#include "game/player/FollowSmooth.h"

#include "engine/assets/fields.h"

GF_INSTALL(FollowSmooth) {
    GF_COMPONENT(FollowSmooth);
    GF_FIELDS(FollowSmooth, ObjToFollow, smooth, accuracy, x, y, z, offset);
    GF_OPERATION(FollowSmooth, CalculateOffset);
}

void FollowSmooth::CalculateOffset() {
    if (ObjToFollow) offset = transform()->position() - ObjToFollow->position();
}

void FollowSmooth::FixedUpdate() {
    if (!ObjToFollow) return;
    const bool axes[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (!axes[i]) continue;
        // Each axis is written back before the next one is read.
        Vector3 p = transform()->position();
        // With the target at 10, no offset and accuracy 0.6 the goal is 6; smooth 0.1 then moves
        // from 0 to 0.6.
        float goal = (ObjToFollow->position()[i] + offset[i]) * accuracy;
        p[i] = Mathf::Lerp(p[i], goal, smooth);
        transform()->SetPosition(p);
    }
}

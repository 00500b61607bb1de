// Scene-file fields of the physics components (names as in code).
#include "engine/assets/fields.h"

#include "engine/physics/physics.h"

GF_INSTALL(PhysicsFields) {
    // Listed once on the base class rather than for each shape.
    GF_FIELDS(Collider, isTrigger);
    GF_FIELDS(BoxCollider, center, size);
    GF_FIELDS(SphereCollider, center, radius);
    GF_FIELDS(CapsuleCollider, center, radius, height, direction);
    GF_FIELDS(MeshCollider, vertices, convex);
    GF_FIELDS(Rigidbody, mass, drag, angularDrag, useGravity, isKinematic, constraints, canSleep);
    // Velocities go through their accessors because they live in the Bullet body. A value loaded
    // before that body exists is kept by SetVelocity in pendingVelocity_, and the angular one
    // likewise in its own pending field.
    GF_PROPERTY(Rigidbody, velocity, velocity, SetVelocity);
    GF_PROPERTY(Rigidbody, angularVelocity, angularVelocity, SetAngularVelocity);
    GF_FIELDS(Joint, connectedBody, anchor, connectedAnchor, autoConfigureConnectedAnchor, massScale,
              connectedMassScale);
    GF_FIELDS(SpringJoint, spring, damper, minDistance, maxDistance, tolerance);
    GF_RECORD(SoftJointLimit, limit, bounciness, contactDistance);
    GF_FIELDS(CharacterJoint, axis, swingAxis, lowTwistLimit, highTwistLimit, swing1Limit, swing2Limit,
              enableCollision);
}

/*
 * Gives BlobShadow its ground finder: a lambda casts a ray straight down, ignoring triggers, and
 * hands back the hit height, leaving groundY untouched on a miss.
 */
#include "engine/platform/ground_probe.h"

#include "engine/physics/physics.h"
#include "engine/render/renderers.h"

void InstallPhysicsGroundProbe() {
    BlobShadow::SetGroundProbe([](const Vector3& from, float maxDistance, float& groundY) {
        RaycastHit hit;
        if (!Physics::Raycast(from, Vector3::down(), hit, maxDistance, LayerMask(Physics::kDefaultRaycastLayers),
                              QueryTriggerInteraction::Ignore))
            return false;
        groundY = hit.point.y;
        return true;
    });
}

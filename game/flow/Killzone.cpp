#include "game/flow/Killzone.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerController.h"

GF_COMPONENT(Killzone);

namespace {
// The ragdoll switch lives with the character's rig; it is reached by its registered
// operation so a level without one still fails cleanly.
void ragdollOn(GameObject* go) {
    const ComponentType* type = TypeRegistry::Get().Find("RagdollToggle");
    if (!type) return;
    auto op = type->operations.find("RagdollActive");
    if (op == type->operations.end()) return;
    for (auto& c : go->components())
        if (!c->destroyed() && type->isInstance(*c)) {
            CallArg on;
            on.kind = CallArg::Bool;
            on.b = true;
            op->second(*c, on);
            return;
        }
}
}  // namespace

void Killzone::OnTriggerEnter(Collider* other) {
    Rigidbody* rb = other ? other->attachedRigidbody() : nullptr;
    if (!rb || !rb->GetComponent<PlayerController>()) return;
    ragdollOn(rb->gameObject());
    if (GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>()) gm->Fail();
}

#pragma once
// A titan's neck: the hook aims in front of its sphere, and the hero touching it runs the kill:
// a slash in slow motion, the titan switched off and turned into a grey corpse (a ragdoll
// knocked over, or a sliced mesh), counters and unlocks saved, captives cheered, loot paid.
#include "engine/core/behaviour.h"
#include "engine/core/routine.h"

class GameManager;
class PlayerController;
class TitanManager;

class TitanNeck : public Behaviour {
public:
    bool sliceable = false;
    Ref<GameObject> slicer;
    Ref<GameManager> GM;
    Ref<TitanManager> TM;
    Ref<GameObject> fx;

    Routine GetKilled(Ref<PlayerController> player);

    // Coins a kill of this variant pays (angry wins over female).
    static int Loot(bool angry, bool female);
    // Where the strike carries the hero, coming from `hero`: just outside the neck's trigger.
    Vector3 StrikePoint(Vector3 hero) const;
    // The push that knocks the corpse over for a saved attack level.
    static float PushStrength(int attack) { return 250.0f * (float)attack + 1400.0f; }
    // Where a cut body left standing at `body` goes over: ahead of the hero and out to the
    // body's side of the hero's road.
    static Vector3 FallDirection(const PlayerController* hero, Vector3 body);

protected:
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider* other) override;

private:
    Vector3 triggerCenter_;    // the neck trigger's centre and radius, in the neck's units,
    float triggerRadius_ = 0;  // kept from before the strike removes the collider
    bool struck_ = false;
};

#pragma once
// The per-scene physics world. Internal to engine/physics: game code talks to the
// components and to Physics:: only.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/internal.h"
#include "engine/physics/physics.h"

// What a Bullet collision object stands for (its user pointer).
struct PhysProxy {
    PhysBody* body = nullptr;          // the body owning it (set for a body's own object and its triggers)
    PhysCollider* collider = nullptr;  // set when the object is one collider's own (static or trigger)
};

struct PhysCollider {
    Collider* col = nullptr;
    PhysicsWorld* world = nullptr;
    ColliderKind kind = kBox;
    uint64_t seq = 0;          // registration order
    PhysBody* body = nullptr;  // attached body, null when static
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // own object: static solids and all triggers
    int childIndex = -1;                        // index inside the body's compound
    btTransform local;                          // pose relative to the body
    PhysProxy proxy;
    bool inWorld = false;
    bool dirty = true;
    // Settings the Bullet side was built from.
    int builtLayer = 0;
    bool builtTrigger = false;
    ParamSet builtParams;
    Vector3 builtScale;
    Transform* builtParent = nullptr;
    Matrix4x4 lastWorld;
    bool haveLastWorld = false;
};

struct PhysBody {
    Rigidbody* rb = nullptr;
    PhysicsWorld* world = nullptr;
    uint64_t seq = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = nullptr;  // what the body uses: a child directly or the compound
    std::vector<PhysCollider*> solids;  // in compound order
    std::vector<PhysCollider*> triggers;
    PhysProxy proxy;
    bool inWorld = false;
    bool dirty = true;  // shape or settings need rebuilding
    bool shapeDirty = true;
    // Settings the Bullet side was built from.
    float builtMass = -1;
    bool builtKinematic = false;
    int builtConstraints = -1;
    bool builtGravity = true;
    float builtDrag = -1, builtAngularDrag = -1;
    bool builtCanSleep = true;
    int layer = 0;
    int depth = 0;  // transform depth: parents are written back first
    Matrix4x4 lastWorld;
    bool haveLastWorld = false;
    Vector3 preStepVelocity;
    int settleSteps = 0;       // steps left of the depenetration cap after turning dynamic
    bool kindApplied = false;  // the body has had a kind in Bullet before
};

struct PhysJoint {
    Joint* joint = nullptr;
    SpringJoint* spring = nullptr;
    CharacterJoint* character = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;  // CharacterJoint only
    PhysBody* a = nullptr;
    PhysBody* b = nullptr;
    bool dirty = true;
    bool configured = false;  // auto connected anchor already placed
    bool restKnown = false;
    btMatrix3x3 restRelative;  // own rotation relative to the connected body at first build
    ParamSet builtParams;
};

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    static PhysicsWorld* Of(const Component* c);  // null outside a live scene
    static PhysicsWorld* Active();                // the active scene's world (created on use)

    void PhysicsStep(float dt) override;
    void OnObjectDestroyed(Object* o) override;

    // Registration from the components' enable/disable.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);

    // Brings every pending change into Bullet (shapes, kinds, layers, moved transforms).
    void Flush();
    void MarkDirty() { anyDirty_ = true; }
    void SyncTransforms();

    btDiscreteDynamicsWorld* dynamics() { return world_.get(); }
    bool QueryAccepts(const PhysCollider* pc, LayerMask mask, QueryTriggerInteraction q) const;
    PhysCollider* ColliderOf(const btCollisionObject* o, int childIndex) const;

    Scene& scene;

private:
    struct PairKey {
        uint64_t a, b;
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    struct Pair {
        Ref<Collider> a, b;
        bool trigger = false;
        uint64_t stamp = 0;
    };

    // One step's touching pairs and their contact points (kept between steps for the memory).
    struct StepPair {
        PairKey key;
        Collider* a;
        Collider* b;
        bool trigger;
        Vector3 impulse;
        bool merged = false;  // seen again in a later manifold: folded into the first
    };
    struct StepContact {
        size_t pair;
        ContactPoint cp;  // as seen by the pair's a
    };
    void mergeRepeatedPairs();

    void rebuildCollider(PhysCollider* pc);
    void rebuildBody(PhysBody* pb);
    void attachCollider(PhysCollider* pc);
    void detachCollider(PhysCollider* pc);
    void addObject(PhysCollider* pc);
    void removeObject(PhysCollider* pc);
    void addBodyObject(PhysBody* pb);
    void removeBodyObject(PhysBody* pb);
    void applyBodySettings(PhysBody* pb);
    void buildJoint(PhysJoint* pj);
    void dropJoint(PhysJoint* pj);
    void dropPairsOf(Collider* c);
    void syncInputs();
    void applySprings(float dt);
    void checkJoints();
    void writeBack();
    void dispatchEvents();
    PhysBody* findBodyFor(Collider* c) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::unordered_map<Collider*, std::unique_ptr<PhysCollider>> colliders_;
    std::unordered_map<Rigidbody*, std::unique_ptr<PhysBody>> bodies_;
    std::unordered_map<Joint*, std::unique_ptr<PhysJoint>> joints_;
    // Creation-ordered views, so every pass runs in the same order on every run.
    std::vector<PhysCollider*> colliderList_;
    std::vector<PhysBody*> bodyList_;
    std::vector<PhysJoint*> jointList_;
    std::vector<PhysBody*> writeOrder_;  // parents before children
    uint64_t nextSeq_ = 1;
    bool bodyOrderDirty_ = true;
    std::map<PairKey, Pair> pairs_;
    std::vector<StepPair> stepPairs_;
    std::vector<StepContact> stepContacts_;
    std::vector<uint32_t> stepSlots_;
    uint64_t stamp_ = 0;
    bool anyDirty_ = true;
    bool refilterAll_ = false;
    uint32_t matrixVersion_ = 0;
    Vector3 gravity_;
};

/*
 * Builds a repeatable physics scene through the engine's components and drives it by hand in steps
 * of 0.02 s. The Level constructor places everything by index arithmetic, with no random numbers,
 * so each run starts from the same layout. Tick poses the titans that are still kinematic, moves
 * the player, casts the rays and then runs the scene's physics stage. Ragdoll is called between
 * ticks and hands titans over to the simulation; Tick notices this from their bodies. The structs
 * keep plain pointers to objects the scene created, so a Level is usable only while those objects
 * exist.
 */
#pragma once
// A level-sized physics scene made in code: the player hanging on a spring, ten walking titans
// of 15 kinematic bones, 200 static boxes, 30 loose bodies and 20 ray casts per step. The
// physics benchmark times its step, and the level benchmark prints it beside the real level's
// frame as the yardstick.
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace synthetic {

// Tick sets the rotation from rest plus a swing each time, so the swing does not build up over the
// steps. The phase is in radians and keeps the bones out of step with each other.
struct Bone {
    Transform* t;
    Quaternion rest;
    float phase;
};

// The two vectors run in parallel: the same index gives a bone and its body, in the order of the
// specs table, with the hips at 0.
struct Titan {
    GameObject* root;
    std::vector<Bone> bones;
    std::vector<Rigidbody*> bodies;
};

inline GameObject* Make(Scene& s, const char* name, Transform* parent, const Vector3& local) {
    GameObject* go = s.CreateGameObject(name, parent);
    go->transform()->SetLocalPosition(local);
    return go;
}

// A humanoid of 15 bones, each with a capsule and a kinematic body, joints to its parent.
inline Titan MakeTitan(Scene& s, const Vector3& at, int index) {
    Titan t;
    t.root = Make(s, "titan", nullptr, at);
    t.root->transform()->SetRotation(Quaternion::Euler(0, index * 37.0f, 0));
    struct BoneShape {
        const char* name;
        int parent;  // index into the bones made so far, -1: the root
        Vector3 local;
        float radius, length;
    } specs[] = {
        {"hips", -1, {0, 9, 0}, 1.2f, 2.0f},
        {"spine", 0, {0, 1.5f, 0}, 1.1f, 2.0f},
        {"chest", 1, {0, 1.5f, 0}, 1.3f, 2.2f},
        {"neck", 2, {0, 1.8f, 0}, 0.5f, 1.0f},
        {"head", 3, {0, 0.9f, 0}, 0.8f, 1.6f},
        {"upperarm_l", 2, {-1.6f, 1.2f, 0}, 0.5f, 2.4f},
        {"forearm_l", 5, {0, -2.4f, 0}, 0.45f, 2.2f},
        {"hand_l", 6, {0, -2.2f, 0}, 0.4f, 0.9f},
        {"upperarm_r", 2, {1.6f, 1.2f, 0}, 0.5f, 2.4f},
        {"forearm_r", 8, {0, -2.4f, 0}, 0.45f, 2.2f},
        {"hand_r", 9, {0, -2.2f, 0}, 0.4f, 0.9f},
        {"thigh_l", 0, {-0.7f, -0.5f, 0}, 0.6f, 4.0f},
        {"shin_l", 11, {0, -4.0f, 0}, 0.5f, 4.0f},
        {"thigh_r", 0, {0.7f, -0.5f, 0}, 0.6f, 4.0f},
        {"shin_r", 13, {0, -4.0f, 0}, 0.5f, 4.0f},
    };
    // A parent has to stand before its children in the table, because its transform and body are
    // looked up by index here. The left forearm names parent 5, the upper arm made just before it.
    for (const BoneShape& sp : specs) {
        Transform* parent = sp.parent < 0 ? t.root->transform() : t.bones[(size_t)sp.parent].t;
        GameObject* go = Make(s, sp.name, parent, sp.local);
        auto* c = go->AddComponent<CapsuleCollider>();
        c->radius = sp.radius;
        c->height = sp.length;
        // Other than at the hips, the capsule hangs below the bone's pivot by 0.4 of its length: a
        // thigh of length 4 has its centre at y = -1.6.
        c->center = Vector3(0, sp.parent < 0 ? 0 : -sp.length * 0.4f, 0);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->mass = 20;
        // The hips get no joint, since the titan's root object has no body to connect to.
        if (sp.parent >= 0) {
            auto* j = go->AddComponent<CharacterJoint>();
            j->connectedBody = t.bodies[(size_t)sp.parent];
        }
        // The size is read before the push, so it is this bone's own index: the hips get phase 0,
        // the spine 0.7 and the head 2.8.
        t.bones.push_back(Bone{go->transform(), go->transform()->localRotation(), (float)t.bones.size() * 0.7f});
        t.bodies.push_back(rb);
    }
    return t;
}

struct Level {
    Rigidbody* player = nullptr;
    std::vector<Titan> titans;
    std::vector<Rigidbody*> loose;
    float time = 0;
    int groundLayer = 8;

    explicit Level(Scene& s) {
        // 200 static boxes: a 10 x 10 floor of tiles and 100 walls and crates on it.
        for (int i = 0; i < 100; ++i) {
            // Tile centres run from -100 to 80 in steps of 20, the tile width, so the floor has no
            // gaps. A height of 1 centred at y = -0.5 puts its top at y = 0.
            GameObject* tile = Make(s, "tile", nullptr, Vector3((i % 10) * 20.0f - 100, -0.5f, (i / 10) * 20.0f - 100));
            tile->AddComponent<BoxCollider>()->size = Vector3(20, 1, 20);
            tile->layer = groundLayer;
        }
        for (int i = 0; i < 100; ++i) {
            // The remainder scatters the walls over the floor without random numbers: i = 6 gives
            // x = 222 - 190 - 95 = -63 and z = 318 - 190 - 95 = 33.
            float x = std::fmod(i * 37.0f, 190.0f) - 95, z = std::fmod(i * 53.0f, 190.0f) - 95;
            GameObject* wall = Make(s, "wall", nullptr, Vector3(x, 2.5f, z));
            wall->transform()->SetRotation(Quaternion::Euler(0, i * 23.0f, 0));
            wall->AddComponent<BoxCollider>()->size = Vector3(4 + (i % 5), 5, 1 + (i % 3));
        }
        for (int i = 0; i < 10; ++i)
            titans.push_back(MakeTitan(s, Vector3(i * 18.0f - 85, 0, (i % 3) * 30.0f - 30), i));
        for (int i = 0; i < 30; ++i) {
            // Start heights cycle through 0.5, 1.5, 2.5 and 3.5, so most of these bodies begin in
            // the air and fall. Odd indexes become spheres and even ones boxes.
            GameObject* go = Make(s, "crate", nullptr, Vector3(i * 6.0f - 90, 0.5f + (i % 4), 40 + (i % 5) * 3.0f));
            if (i % 2)
                go->AddComponent<SphereCollider>()->radius = 0.5f;
            else
                go->AddComponent<BoxCollider>();
            auto* rb = go->AddComponent<Rigidbody>();
            rb->SetVelocity(Vector3((i % 7) - 3.0f, 0, (i % 3) - 1.0f));
            loose.push_back(rb);
        }
        GameObject* p = Make(s, "player", nullptr, Vector3(0, 15, 0));
        auto* box = p->AddComponent<BoxCollider>();
        box->size = Vector3(0.6f, 1.8f, 0.6f);
        player = p->AddComponent<Rigidbody>();
        player->constraints = RigidbodyConstraints::FreezeRotation;
        // The player has to be simulated in each measured step, so its body may not fall asleep.
        player->canSleep = false;
        player->mass = 3;
        auto* spring = p->AddComponent<SpringJoint>();
        spring->autoConfigureConnectedAnchor = false;
        // As a world point this is about 18 units from the player's start at (0, 15, 0), beyond
        // maxDistance, so the spring begins stretched.
        spring->connectedAnchor = Vector3(0, 30, 10);
        spring->maxDistance = 12;
        spring->minDistance = 4;
        spring->spring = 4.5f;
        spring->damper = 7;
        spring->massScale = 4.5f;
    }

    // What the game does around a step: titans animate and walk, the player runs, rays probe.
    void Tick(Scene& s, int& hits) {
        time += 0.02f;
        for (size_t k = 0; k < titans.size(); ++k) {
            Titan& t = titans[k];
            // The hips answer for the whole titan, because Ragdoll switches all its bodies
            // together. Once they are dynamic, posing the bones here would overwrite what the
            // simulation does with them.
            if (t.bodies[0]->isKinematic) {
                // 0.04 units per 0.02 s step is a walk of 2 units per second along the titan's own
                // or the world's z, as Translate defines it.
                t.root->transform()->Translate(Vector3(0, 0, 0.04f));
                for (Bone& b : t.bones)
                    b.t->SetLocalRotation(b.rest * Quaternion::Euler(std::sin(time * 3 + b.phase) * 20.0f, 0, 0));
            }
        }
        // 0.3 units per step asks for 15 units per second.
        player->MovePosition(player->position() + Vector3(0, 0, 0.3f));
        for (int i = 0; i < 20; ++i) {
            RaycastHit hit;
            Vector3 o(i * 9.0f - 90, 20, std::sin(time + i) * 50);
            // Odd rays go straight down and even ones slant forward. Independently of that, each
            // third ray is limited to the ground layer, so both masked and default queries are
            // covered.
            Vector3 d = i % 2 ? Vector3::down() : Vector3(0.3f, -0.2f, 1);
            LayerMask mask = i % 3 ? LayerMask() : LayerMask(1u << groundLayer);
            hits += Physics::Raycast(o, d, hit, 120, mask);
        }
        // The stage runs last, so the poses and the player's move set above are in place for this
        // step.
        s.RunSystems(kStagePhysics, 0.02f);
    }

    // Takes titans from the front of the list, so count may not exceed the ten that were made.
    // Zero leaves all of them animated.
    void Ragdoll(int count) {
        for (int k = 0; k < count; ++k)
            for (Rigidbody* rb : titans[(size_t)k].bodies) rb->SetIsKinematic(false);
    }
};

}  // namespace synthetic

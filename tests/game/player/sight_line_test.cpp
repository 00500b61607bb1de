// The camera keeps the character in view: a dead body hiding it fades to a ghost at once, one
// round it once the kill has been seen, and either comes back when it is out of the way.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/player/SightLine.h"
#include "tests/content_world.h"

namespace {
class SightLineTest : public ContentWorld {
protected:
    SightLineTest() { options.memoryStore = true; }

    // The camera 6 behind and 2 above the character, looking ahead along z.
    SightLine* Camera() {
        GameObject* hero = scene().CreateGameObject("Hero");
        GameObject* cam = scene().CreateGameObject("Main Camera");
        cam->transform()->SetPosition({0, 2, -6});
        auto* s = cam->AddComponent<SightLine>();
        s->target = hero->transform();
        return s;
    }
    GameObject* Body(Vector3 at, Vector3 size) {
        GameObject* b = scene().CreateGameObject("Corpse");
        b->transform()->SetPosition(at);
        b->AddComponent<BoxCollider>()->size = size;
        b->AddComponent<MeshRenderer>()->SetMaterial(Material(Color{0.5f, 0.5f, 0.5f, 1}));
        return b;
    }
    static float Alpha(GameObject* b) { return b->GetComponent<MeshRenderer>()->material().color.a; }
};
}  // namespace

TEST_F(SightLineTest, ABodyInTheWayFadesAndReturnsWhenClear) {
    struct Case {
        const char* what;
        Vector3 at, size;
        bool fades, atOnce;  // at once when it hides the character itself
    };
    const Case cases[] = {
        {"across the line of sight", {0, 2, -3}, {4, 4, 1}, true, true},
        {"round the camera", {0, 2, -6}, {3, 3, 3}, true, true},
        {"just over the character's head", {0, 2.5f, -1}, {1, 0.6f, 0.6f}, true, false},
        {"behind the character", {0, 2, 5}, {6, 6, 2}, false, false},
        {"off to the side", {9, 2, -3}, {4, 4, 1}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneManager::Shutdown();
        Engine::Reset();
        SightLine* sight = Camera();
        GameObject* body = Body(c.at, c.size);
        frames(1);
        sight->Watch(body);
        seconds(0.5f);
        if (c.atOnce)
            EXPECT_NEAR(Alpha(body), sight->fadeAlpha, 1e-4f) << "the character is never hidden";
        else
            EXPECT_FLOAT_EQ(Alpha(body), 1) << "the kill round the character shows in full first";
        seconds(1.0f);
        if (!c.fades) {
            EXPECT_FLOAT_EQ(Alpha(body), 1);
            continue;
        }
        EXPECT_NEAR(Alpha(body), sight->fadeAlpha, 1e-4f);
        body->transform()->SetPosition(c.at + Vector3{30, 0, 0});
        seconds(0.5f);
        EXPECT_FLOAT_EQ(Alpha(body), 1) << "opaque again once out of the way";
    }
}

// Only the bodies it is told about: a building between the camera and the character stays.
TEST_F(SightLineTest, WhatIsNotWatchedNeverFades) {
    Camera();
    GameObject* wall = Body({0, 2, -3}, {4, 4, 1});
    seconds(2);
    EXPECT_FLOAT_EQ(Alpha(wall), 1);
}

// Level ground between the camera and the character draws the camera in front of it, and the
// camera is back at its own place once the view is clear.
TEST_F(SightLineTest, GroundInTheWayDrawsTheCameraInAndLetsItBack) {
    GameObject* hero = scene().CreateGameObject("Hero");
    GameObject* rig = scene().CreateGameObject("Rig", hero->transform());
    GameObject* cam = scene().CreateGameObject("Main Camera", rig->transform());
    cam->transform()->SetLocalPosition({0, 2, -6});
    auto* s = cam->AddComponent<SightLine>();
    s->target = hero->transform();
    s->blockers = LayerMask::GetMask({"Ground"});
    // A slab standing across the view, 3 behind the character.
    GameObject* slab = scene().CreateGameObject("Slab");
    slab->layer = LayerMask::NameToLayer("Ground");
    slab->transform()->SetPosition({0, 1.5f, -3});
    slab->AddComponent<BoxCollider>()->size = {10, 10, 0.5f};
    frames(2);
    const Vector3 at = cam->transform()->position();
    EXPECT_GT(at.z, -2.75f) << "in front of the slab's near face";
    EXPECT_LT(at.z, 0.0f) << "still behind the character";
    slab->transform()->SetPosition({0, 1.5f, 30});
    frames(2);
    EXPECT_NEAR(cam->transform()->localPosition().z, -6, 1e-4f);
    EXPECT_NEAR(cam->transform()->localPosition().y, 2, 1e-4f);
}

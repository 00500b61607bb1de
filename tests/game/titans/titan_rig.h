// Titans from their real templates in an otherwise empty level, headless.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "content_world.h"
#include "engine/anim/animator.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/services/Brevlo.h"
#include "game/titans/TitanManager.h"

// Tests derive from or alias this fixture and build their scene by hand with Spawn and Block once
// SetUp has run.
class TitanWorld : public ContentWorld {
protected:
    void SetUp() override {
        ContentWorld::SetUp();
        // Seeded after the base set-up, so the random draws a test sees start from the same point
        // in each run.
        Random::InitState(7);
    }
    // A titan of the given template, standing at `at` facing +z.
    TitanManager* Spawn(const std::string& kind = "titan_male", Vector3 at = {}) {
        // A failed load is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a
        // function that returns a value. The test goes on with a null result, so callers must
        // check it.
        std::string err;
        const GameObject* t = LoadTemplate("prefabs/" + kind + ".json", &err);
        EXPECT_NE(t, nullptr) << err;
        if (!t) return nullptr;
        GameObject* go = Instantiate(t, at, Quaternion::identity());
        return go ? go->GetComponent<TitanManager>() : nullptr;
    }
    GameObject* Block(const Vector3& center, const Vector3& size, const char* layer = "Ground") {
        GameObject* go = scene().CreateGameObject("Block");
        go->layer = LayerMask::NameToLayer(layer);
        go->transform()->SetPosition(center);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
};

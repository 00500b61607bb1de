/*
 * Shared fixture for UI tests: it resets the engine, creates a canvas on a 720 x 1280 screen and
 * offers helpers that add nodes, images and buttons below it. Tests queue input or change fields,
 * then call step() to run frames that act on them.
 */
#pragma once
// A small canvas built in code, stepped with fixed 1/60 s frames.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ad_overlays.h"
#include "engine/ui/ui.h"

class UITest : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it first, since node() needs canvasGo.
    void SetUp() override {
        Engine::Reset();
        Screen::width = 720;
        Screen::height = 1280;
        canvasGo = scene().CreateGameObject("Canvas");
        canvasGo->AddComponent<RectTransform>();
        canvas = canvasGo->AddComponent<Canvas>();
    }
    // Screen's size is static and tests change it, so it is put back for the next one.
    void TearDown() override {
        Engine::Reset();
        Screen::width = 720;
        Screen::height = 1280;
    }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60);
    }
    // A child with a RectTransform set as given.
    RectTransform* node(const std::string& name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 pivot,
                        Vector2 pos, Vector2 size) {
        // A null parent means the canvas itself.
        GameObject* go = scene().CreateGameObject(name, parent ? parent : canvasGo->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = amin;
        rt->anchorMax = amax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    // Both anchors sit at the parent's middle, so size is the full size and pos the offset from
    // that centre.
    RectTransform* centered(const std::string& name, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
        return node(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }
    Image* image(RectTransform* rt) { return rt->gameObject()->AddComponent<Image>(); }
    // The listener keeps the pointer, so the counter must outlive any later press.
    Button* button(RectTransform* rt, int* clicks) {
        image(rt);
        auto* b = rt->gameObject()->AddComponent<Button>();
        b->AddListener([clicks] { ++*clicks; });
        return b;
    }
    void tap(float x, float y) {
        Input::QueuePointerDown(0, x, y);
        Input::QueuePointerUp(0);
        step(2);
    }
    UISystem& ui() { return scene().system<UISystem>(); }

    GameObject* canvasGo = nullptr;
    Canvas* canvas = nullptr;
};

// Uses EXPECT, so one call reports every side that is off by more than 0.01 pixels.
inline void ExpectRect(const UIRect& r, float x, float y, float w, float h, const char* what = "") {
    EXPECT_NEAR(r.x, x, 0.01f) << what;
    EXPECT_NEAR(r.y, y, 0.01f) << what;
    EXPECT_NEAR(r.width, w, 0.01f) << what;
    EXPECT_NEAR(r.height, h, 0.01f) << what;
}

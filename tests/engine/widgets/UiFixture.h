#pragma once
// A canvas on a manual-clock scene with an input system, and a helper that
// places boxes by their top-left corner in the parent.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"
#include "tests/support/UiDriver.h"

struct UiTest : testing::Test {
    Scene scene{std::make_unique<ManualTimeSource>()};
    InputSystem input{scene};
    UiDriver ui{scene, input};
    Object* canvas = nullptr;

    UiTest() {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    // A child whose rectangle is (x, y, w, h) in the parent's rectangle, top-left anchored.
    static Object* Box(Object* parent, std::string name, float x, float y, float w, float h) {
        Object* o = parent->AddChild(std::move(name));
        o->rect.anchorMin = o->rect.anchorMax = {0, 0};
        o->rect.pivot = {0, 0};
        o->rect.anchoredPosition = {x, y};
        o->rect.sizeDelta = {w, h};
        return o;
    }
};

inline void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

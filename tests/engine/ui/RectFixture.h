/*
 * These helpers let a rectangle test build UI objects and compare positions and rects with a
 * tolerance instead of exact float equality. MakeRect returns a RectTransform that the test then
 * anchors and moves itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/RectTransform.h"

namespace RectTest {

inline void ExpectVec2(Orvel::Vector2 got, Orvel::Vector2 want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

inline void ExpectVec3(Orvel::Vector3 got, Orvel::Vector3 want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Each component has its own check, and EXPECT does not stop the test, so one wrong rect reports
// every component that is off.
inline void ExpectRect(const Orvel::Rect& got, const Orvel::Rect& want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.width, want.width, eps);
    EXPECT_NEAR(got.height, want.height, eps);
}

// A UI object under the parent (none: at the scene's root), with a size.
inline Orvel::RectTransform* MakeRect(const std::string& name, Orvel::Transform* parent,
                                      Orvel::Vector2 sizeDelta) {
    auto* obj = Orvel::GameObject::Create(name);
    auto* rect = obj->AddComponent<Orvel::RectTransform>();
    // Passing false keeps the local values instead of holding the world pose.
    if (parent) rect->SetParent(parent, false);
    rect->SetSizeDelta(sizeDelta);
    return rect;
}

}  // namespace RectTest

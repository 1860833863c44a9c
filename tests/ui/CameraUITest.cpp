/*
 * Checks how CameraUI keeps its shared Instance and how rectangle bounds are measured in another
 * rectangle's space. The camera tests add and destroy components and watch the static Instance
 * after each step. The bounds tests build a chain of root, child and grandchild and compare the
 * boxes with hand-computed corners. Engine state is global, so the fixture resets it before and
 * after each test.
 */
#include "ui/camera/CameraUI.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/ComponentFactory.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Geometry.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "ui/camera/CameraComponents.h"
#include "ui/camera/RectTransformUtilityEx.h"

namespace {

using Orvel::Bounds;
using Orvel::GameObject;
using Orvel::RectTransform;
using Orvel::Vector3;

// The root is turned by 90 degrees, so corners pass through a rotation and back and pick up small
// rounding errors. Exact comparison would be too strict.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class CameraUITest : public ::testing::Test {
protected:
    void SetUp() override { Orvel::Engine::Reset(); }
    void TearDown() override { Orvel::Engine::Reset(); }

    static CameraUI* MakeUiCamera(const char* name, bool withCamera = true) {
        GameObject* obj = GameObject::Create(name);
        // The camera goes on first, so it is already on the object when CameraUI is added and its
        // Camera can refer to it.
        if (withCamera) obj->AddComponent<Orvel::Camera>();
        return obj->AddComponent<CameraUI>();
    }

    // A rect of the size at the local position under the parent.
    static RectTransform* Rect(const char* name, Orvel::Transform* parent, Orvel::Vector2 size,
                               Orvel::Vector2 at = {}) {
        auto* rect = GameObject::Create(name)->AddComponent<RectTransform>();
        // The parent is set before the size and position, so both are given in the parent's space.
        if (parent) rect->SetParent(parent, false);
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(at);
        return rect;
    }
};

TEST_F(CameraUITest, TheNewestIsTheInstanceWithItsCameraAndAnyDestructionClearsIt) {
    EXPECT_EQ(CameraUI::Instance.Get(), nullptr);
    CameraUI* first = MakeUiCamera("First");
    EXPECT_EQ(CameraUI::Instance.Get(), first);
    EXPECT_EQ(first->Camera.Get(), first->gameObject()->GetComponent<Orvel::Camera>());

    CameraUI* second = MakeUiCamera("Second");
    EXPECT_EQ(CameraUI::Instance.Get(), second);

    // Destroying the older one still leaves none.
    Orvel::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(CameraUI::Instance.Get(), nullptr);
    // Only the shared pointer was cleared. The second component lives on, but doesn't become the
    // instance again by itself.
    EXPECT_FALSE(Orvel::IsNull(second));

    // A component added later takes the empty place, with or without a camera. Without one its
    // Camera is null, which users of the instance have to allow for.
    CameraUI* bare = MakeUiCamera("Bare", false);
    EXPECT_EQ(CameraUI::Instance.Get(), bare);
    EXPECT_EQ(bare->Camera.Get(), nullptr);
}

TEST_F(CameraUITest, SceneFilesMakeItByItsName) {
    GameObject* obj = GameObject::Create("UICamera");
    obj->AddComponent<Orvel::Camera>();
    // The name can be turned into a component only after registration, so this comes before the
    // factory call.
    RegisterCameraComponents();
    Orvel::Component* made = Orvel::ComponentFactory::Create(obj, "CameraUI");
    EXPECT_EQ(CameraUI::Instance.Get(), made);
}

// A root rotated a quarter turn and moved, a child 40 x 20 at (10, 5) in
// it, and a grandchild 100 x 10 at (0, 30) in the child, which reaches past
// the child's sides.
class RelativeBoundsTest : public CameraUITest {
protected:
    void SetUp() override {
        // The base reset must come first; run later, it would take away the rectangles made here.
        CameraUITest::SetUp();
        root = Rect("Root", nullptr, {200, 200});
        // With the root moved and turned, a result left in world space would differ from the
        // expected one, so the tests prove that the root's transform is undone.
        root->SetPosition({100, 50, 0});
        root->SetLocalRotation(Orvel::Quaternion::Euler(0, 0, 90));
        child = Rect("Child", root, {40, 20}, {10, 5});
        grandchild = Rect("Grandchild", child, {100, 10}, {0, 30});
    }

    RectTransform* root = nullptr;
    RectTransform* child = nullptr;
    RectTransform* grandchild = nullptr;
};

TEST_F(RelativeBoundsTest, TheChildsCornersInTheRootsSpaceAloneOrWithItsActiveDescendants) {
    // The child is centred at (10, 5) with half sizes 20 and 10, giving (-10, -5) to (30, 15).
    const Bounds alone =
        RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, child, false);
    ExpectNear(alone.min(), {-10, -5, 0});
    ExpectNear(alone.max(), {30, 15, 0});

    // The grandchild's centre is (10, 5 + 30) in the root's space with half sizes 50 and 5, so it
    // spans (-40, 30) to (60, 40). Joined with the child's box this gives (-40, -5) to (60, 40).
    const Bounds all =
        RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, child, true);
    ExpectNear(all.min(), {-40, -5, 0});
    ExpectNear(all.max(), {60, 40, 0});

    grandchild->gameObject()->SetActive(false);
    const Bounds active =
        RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, child, true);
    ExpectNear(active.min(), {-10, -5, 0});
    ExpectNear(active.max(), {30, 15, 0});
}

TEST_F(RelativeBoundsTest, WhatCannotBeMeasuredIsTheEmptyBox) {
    const Bounds empty;
    // This object has a plain Transform and no rectangle, so there are no corners to measure.
    Orvel::Transform* plain = GameObject::Create("Plain")->transform();
    EXPECT_EQ(RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, plain, false),
              empty);
    EXPECT_EQ(RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, nullptr, true),
              empty);
    // An inactive target has no active rectangles to find.
    child->gameObject()->SetActive(false);
    EXPECT_EQ(RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, child, true),
              empty);
    // Destroyed counts as missing; a missing root is an error once there is a box.
    Orvel::Object::DestroyImmediate(grandchild->gameObject());
    EXPECT_EQ(RectTransformUtilityEx::CalculateRelativeRectTransformBounds(root, grandchild, false),
              empty);
    // The child is still inactive here, but with false the target is measured by itself whether
    // active or not. There is a box to convert, and the null root is therefore reached and
    // rejected.
    EXPECT_THROW(
        RectTransformUtilityEx::CalculateRelativeRectTransformBounds(nullptr, child, false),
        std::invalid_argument);
}

}  // namespace

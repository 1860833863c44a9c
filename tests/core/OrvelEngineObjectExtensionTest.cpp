/*
 * Compares the camera conversions of Ext with the engine's own, then checks its null test and its
 * component lookup. The fixture installs Scale as the query for the main camera's factor, and each
 * camera test sets gScale before converting. A factor matters only for a camera tagged MainCamera:
 * going to the screen the engine's point is divided by it, and coming back the screen point is
 * multiplied by it first. The query and gScale outlive a test, so the fixture resets both.
 */
#include "core/OrvelEngineObjectExtension.h"

#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"

namespace {

using Ext = OrvelEngineObjectExtension;
using Orvel::Vector3;

// Compares each component on its own, since conversions through camera matrices carry rounding
// errors.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// What the dynamic resolution would answer; set by each test.
std::optional<float> gScale;
// Reads gScale at call time, so a test can change the factor in a loop without installing the
// query again.
std::optional<float> Scale() {
    return gScale;
}

class OrvelEngineObjectExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        gScale.reset();
        Ext::SetMainCameraScaleQuery(&Scale);
    }
    void TearDown() override {
        // Takes the query away again, so that code run later in the same process does not get this
        // file's factor.
        Ext::SetMainCameraScaleQuery(nullptr);
        Orvel::Engine::Reset();
    }

    static Orvel::Camera* MakeCamera(const char* tag, bool orthographic) {
        Orvel::GameObject* obj = Orvel::GameObject::Create("Camera");
        obj->SetTag(tag);
        // The camera stands off the origin and is turned on two axes, so a dropped or swapped axis
        // changes the results instead of cancelling out.
        obj->transform()->SetPosition({3, 4, -20});
        obj->transform()->SetRotation(Orvel::Quaternion::Euler(10, -20, 0));
        auto* camera = obj->AddComponent<Orvel::Camera>();
        camera->SetOrthographic(orthographic);
        return camera;
    }

    LogCapture quiet_;
};

// An empty component type that a new object does not carry, so the tests control when one is
// added.
struct Marker final : Orvel::Behaviour {};

TEST_F(OrvelEngineObjectExtensionTest, WithoutACorrectionTheConversionsAreTheEngines) {
    struct Case {
        const char* tag;
        std::optional<float> scale;
    } cases[] = {
        {"MainCamera", std::nullopt},  // the dynamic resolution scales nothing
        {"MainCamera", 1.0f},
        {"Untagged", 0.5f},  // the UI camera, say
    };
    // Each case has a different reason for no correction: no factor, a factor of 1, or a camera
    // without the main tag. The last one shows that the tag decides even when a factor of 0.5 is
    // on offer.
    for (const Case& c : cases) {
        for (bool orthographic : {false, true}) {
            gScale = c.scale;
            Orvel::Camera* camera = MakeCamera(c.tag, orthographic);
            const Vector3 world{5, -2, 30};
            const Vector3 screen{100, 60, 10};
            EXPECT_EQ(Ext::WorldToScreenPointExt(*camera, world),
                      camera->WorldToScreenPoint(world));
            EXPECT_EQ(Ext::ScreenToWorldPointExt(*camera, screen),
                      camera->ScreenToWorldPoint(screen));
            const Orvel::Ray ray = Ext::ScreenPointToRayExt(*camera, screen);
            const Orvel::Ray engine = camera->ScreenPointToRay(screen);
            EXPECT_EQ(ray.origin, engine.origin);
            EXPECT_EQ(ray.direction, engine.direction);
            // Removing the camera here keeps a single tagged camera alive at a time.
            Orvel::Object::DestroyImmediate(camera->gameObject());
        }
    }
    // No query handed down at all: the screen's pixels.
    Ext::SetMainCameraScaleQuery(nullptr);
    Orvel::Camera* camera = MakeCamera("MainCamera", false);
    EXPECT_EQ(Ext::WorldToScreenPointExt(*camera, {1, 2, 3}),
              camera->WorldToScreenPoint({1, 2, 3}));
}

TEST_F(OrvelEngineObjectExtensionTest, AScaledMainCameraScalesAllThreeComponents) {
    gScale = 0.5f;
    Orvel::Camera* camera = MakeCamera("MainCamera", false);
    // The world point the engine puts at pixel (100, 60), 10 in front.
    const Vector3 world = camera->ScreenToWorldPoint({100, 60, 10});
    ExpectNear(camera->WorldToScreenPoint(world), {100, 60, 10});
    // Dividing by 0.5 turns (100, 60, 10) into (200, 120, 20). Depth is scaled too, so the z of
    // such a point is not the engine's distance until it is multiplied back.
    ExpectNear(Ext::WorldToScreenPointExt(*camera, world), {200, 120, 20});
    ExpectNear(Ext::ScreenToWorldPointExt(*camera, {200, 120, 20}), world);
    // The ray runs through the engine's pixel (100, 60).
    const Orvel::Ray ray = Ext::ScreenPointToRayExt(*camera, {200, 120, 20});
    // The engine gets depth 0 where Ext got 20. Equal rays show that the depth of the screen point
    // does not affect the ray.
    const Orvel::Ray engine = camera->ScreenPointToRay({100, 60, 0});
    ExpectNear(ray.origin, engine.origin, 1e-5f);
    ExpectNear(ray.direction, engine.direction, 1e-5f);
}

TEST_F(OrvelEngineObjectExtensionTest, RoundTripsReturnTheWorldPointWhateverTheFactor) {
    // The factors lie on both sides of 1, so the screen point grows for 0.5 and 0.75 and shrinks
    // for 2.
    for (float scale : {0.5f, 0.75f, 2.0f}) {
        for (bool orthographic : {false, true}) {
            gScale = scale;
            Orvel::Camera* camera = MakeCamera("MainCamera", orthographic);
            for (Vector3 world : {Vector3{0, 0, 0}, Vector3{5, -2, 30}, Vector3{-40, 9, 120}}) {
                const Vector3 screen = Ext::WorldToScreenPointExt(*camera, world);
                // Undoing the factor must give the engine's own screen point. This catches a pair
                // of conversions that are wrong in the same way and would still pass the round
                // trip.
                ExpectNear(screen * scale, camera->WorldToScreenPoint(world));
                // The tolerance is wider because the rounding of two conversions adds up, with
                // coordinates as large as 120.
                ExpectNear(Ext::ScreenToWorldPointExt(*camera, screen), world, 2e-3f);
            }
            Orvel::Object::DestroyImmediate(camera->gameObject());
        }
    }
}

TEST_F(OrvelEngineObjectExtensionTest, IsNullTellsDestroyedAndMissingObjects) {
    Orvel::GameObject* alive = Orvel::GameObject::Create("Alive");
    Orvel::GameObject* doomed = Orvel::GameObject::Create("Doomed");
    Orvel::Component* part = doomed->AddComponent<Marker>();
    EXPECT_FALSE(Ext::IsNull(alive));
    EXPECT_FALSE(Ext::IsNull(part));
    EXPECT_TRUE(Ext::IsNull(nullptr));
    Orvel::Object::DestroyImmediate(doomed);
    // The pointer itself is not null here; IsNull has to recognise that its object was destroyed.
    // The component went with its object and counts as null too.
    EXPECT_TRUE(Ext::IsNull(doomed));
    EXPECT_TRUE(Ext::IsNull(part));
}

TEST_F(OrvelEngineObjectExtensionTest, GetOrAddComponentAddsOnceOnTheSameObject) {
    Orvel::GameObject* obj = Orvel::GameObject::Create("Holder");
    Marker* first = Ext::GetOrAddComponent<Marker>(obj);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Ext::GetOrAddComponent<Marker>(obj), first);
    // Through a component of the object: the same one.
    EXPECT_EQ(Ext::GetOrAddComponent<Marker>(obj->transform()), first);
    // Equal pointers alone would not reveal a surplus component, so the number on the object is
    // checked as well.
    EXPECT_EQ(obj->GetComponents<Marker>().size(), 1u);
    // A camera on it is found, not added beside the one there.
    auto* camera = obj->AddComponent<Orvel::Camera>();
    // The argument is a Marker while the requested type is a camera: the lookup goes through the
    // argument's object, not through the component passed in.
    EXPECT_EQ(Ext::GetOrAddComponent<Orvel::Camera>(first), camera);

    Orvel::Object::DestroyImmediate(obj);
    // A destroyed holder is refused with the same exception as a null one, and nothing is added to
    // it.
    EXPECT_THROW(Ext::GetOrAddComponent<Marker>(obj), std::invalid_argument);
    EXPECT_THROW(Ext::GetOrAddComponent<Marker>(static_cast<Orvel::Component*>(first)),
                 std::invalid_argument);
    // The cast states which pointer type is meant, as a bare nullptr carries none.
    EXPECT_THROW(Ext::GetOrAddComponent<Marker>(static_cast<Orvel::GameObject*>(nullptr)),
                 std::invalid_argument);
}

}  // namespace

/*
 * Checks the coordinate conversions in Utils between UI rectangles, screen pixels, viewports and
 * world space, plus the pointer queries, first from C++ and then through Lua. Each test builds a
 * small scene on a 1280 x 720 screen and compares a result with geometry worked out by hand, so
 * the screen's centre at pixel (640, 360) recurs throughout. Engine state is global: the fixture
 * resets it around each test, and the render scale reaches the code through a registered query
 * that reads a file-level variable. Several tests depend on the order of their steps, since
 * creating a main or UI camera changes what a null camera argument means afterwards.
 */
#include "core/toolbox/ConversionUtils.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/LogCapture.h"
#include "core/OrvelEngineObjectExtension.h"
#include "core/ScriptBindings.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerFixture.h"
#include "engine/ui/RectTransform.h"
#include "native/LuaEnv.h"
#include "ui/ScriptBindings.h"
#include "ui/camera/CameraUI.h"

namespace {

using Orvel::Bounds;
using Orvel::Camera;
using Orvel::GameObject;
using Orvel::Quaternion;
using Orvel::Rect;
using Orvel::RectTransform;
using Orvel::Vector2;
using Orvel::Vector3;

// Compares by component with a tolerance, because rotations and projections leave small float
// errors that exact equality would reject.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(Rect actual, Rect expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// What the dynamic resolution answers for the main camera; set by a test.
std::optional<float> gScale;
// Registered as a plain function pointer and read at each call, so a test can change gScale
// halfway through without registering again. An empty value means no scale is given.
std::optional<float> Scale() {
    return gScale;
}

// A fresh engine on the 1280 x 720 screen with helpers for cameras and
// free-standing rectangles (no canvas: without a camera their world x and y
// are screen pixels).
class ConversionUtilsTest : public ::testing::Test {
protected:
    // The scale is cleared before the query is registered, so a value left by an earlier test
    // cannot leak into this one.
    void SetUp() override {
        Orvel::Engine::Reset();
        gScale.reset();
        OrvelEngineObjectExtension::SetMainCameraScaleQuery(&Scale);
    }
    // Takes the query back out, so that code running after this fixture does not call into this
    // file's Scale.
    void TearDown() override {
        OrvelEngineObjectExtension::SetMainCameraScaleQuery(nullptr);
        Orvel::Engine::Reset();
    }

    // Cameras are untagged unless main is true, so a test decides exactly when a lookup of the
    // main camera can succeed.
    static Camera* MakeCamera(const char* name, Vector3 at, Quaternion rotation,
                              bool main = false) {
        GameObject* obj = GameObject::Create(name);
        if (main) obj->SetTag(Camera::kMainCameraTag);
        obj->transform()->SetPosition(at);
        obj->transform()->SetRotation(rotation);
        return obj->AddComponent<Camera>();
    }
    // An orthographic camera that shows world (x, y) at screen pixel
    // (640 + x, 360 + y): the UI camera of these tests.
    static Camera* MakeUiCamera() {
        Camera* camera = MakeCamera("UICamera", {0, 0, -100}, Quaternion::identity());
        camera->SetOrthographic(true);
        // The orthographic size is half the visible height: 360 gives 720 units over 720 pixels,
        // which makes one world unit one pixel.
        camera->SetOrthographicSize(360);
        // This component is what the lookup for a missing UI camera finds; an orthographic camera
        // without it would not be picked up.
        camera->gameObject()->AddComponent<CameraUI>();
        return camera;
    }
    // A rectangle of the size centred on the world point.
    static RectTransform* MakeRect(const char* name, Vector2 size, Vector3 at,
                                   Orvel::Transform* parent = nullptr) {
        auto* rect = GameObject::Create(name)->AddComponent<RectTransform>();
        // The parent is set before the position, so that the world point is applied in the final
        // hierarchy, including the parent's scale.
        if (parent) rect->SetParent(parent, false);
        rect->SetSizeDelta(size);
        rect->SetPosition(at);
        return rect;
    }

    LogCapture quiet_;
};

// The expected value is anchored + size * (midpoint of min and max - pivot), taken per axis. For
// the bottom-left anchor that is 7 + 200 * (0 - 0.5) = -93 and -3 + 100 * (0 - 0.5) = -53. For the
// uneven anchors the midpoint is (0.5, 0.75), giving 1 + 80 * 0.25 = 21 and 2 + 40 * -0.25 = -8.
TEST_F(ConversionUtilsTest, AnchorePos2LocalPosPlacesByTheAnchorsMidpoint) {
    struct Case {
        const char* name;
        Vector2 pivot, size, anchored, min, max;
        Vector3 expected;
    };
    const Case cases[] = {
        {"stretched, centred pivot", {0.5f, 0.5f}, {200, 100}, {7, -3}, {0, 0}, {1, 1}, {7, -3, 0}},
        {"bottom-left anchor", {0.5f, 0.5f}, {200, 100}, {7, -3}, {0, 0}, {0, 0}, {-93, -53, 0}},
        {"top-right anchor, corner pivot",
         {0, 0},
         {200, 100},
         {0, 0},
         {1, 1},
         {1, 1},
         {200, 100, 0}},
        {"uneven anchors", {0.25f, 1}, {80, 40}, {1, 2}, {0, 0.5f}, {1, 1}, {21, -8, 0}},
        // In 32-bit floats (0.1 + 0.3) / 2 is exactly 0.2; in doubles x would be 0.037.
        {"32-bit floats", {0.2f, 0}, {1e7f, 0}, {0, 0}, {0.1f, 0}, {0.3f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality is exact on purpose of the last case: its width of 1e7 magnifies a rounding
        // difference in the midpoint into a visible offset.
        EXPECT_EQ(Utils::AnchorePos2LocalPos(c.pivot, c.size, c.anchored, c.min, c.max),
                  c.expected);
    }
}

// The conversion has two halves: the UI camera turns the rectangle's position into a pixel, and
// the world camera casts a ray through that pixel. The marker sits at the UI camera's centre, so
// each ray here is simply the world camera's forward direction.
TEST_F(ConversionUtilsTest, UIPointToWorldPointFollowsTheWorldCamerasRayToTheHeight) {
    MakeUiCamera();
    RectTransform* ui = MakeRect("Marker", {10, 10}, {0, 0, 0});
    // Looking straight ahead: the ray under the screen's centre is horizontal.
    Camera* level = MakeCamera("Level", {3, 5, -10}, Quaternion::identity(), true);
    // The camera is at height 5 and its ray stays there, so height 0 is not reached. The answer is
    // then the camera's own position, not an infinite or invalid point.
    ExpectNear(Utils::UIPointToWorldPoint(ui, 0, nullptr, level), {3, 5, -10});

    // Looking down at 45 degrees from (0, 10, -10): the centre's ray meets
    // height 0 at the origin and height 4 six units before it.
    Camera* tilted = MakeCamera("Tilted", {0, 10, -10}, Quaternion::Euler(45, 0, 0));
    ExpectNear(Utils::UIPointToWorldPoint(ui, 0, nullptr, tilted), {0, 0, 0});
    // At 45 degrees the ray moves forward as far as it falls: from height 10 down to 4 is six
    // units, which takes z from -10 to -4.
    ExpectNear(Utils::UIPointToWorldPoint(ui, 4, nullptr, tilted), {0, 4, -4});
    // The distance form goes that far from the camera's position.
    const float s = std::sqrt(0.5f);
    // The unit direction is (0, -s, s), so two units along it change y by -2s and z by +2s,
    // counted from the camera's position and not from the near plane.
    ExpectNear(Utils::UIPointToWorldPointViaDistance(ui, 2, nullptr, tilted),
               {0, 10 - 2 * s, -10 + 2 * s});
    // A missing world camera is the main one.
    ExpectNear(Utils::UIPointToWorldPointViaDistance(ui, 2, nullptr, nullptr), {3, 5, -8});
}

TEST_F(ConversionUtilsTest, UIPointToWorldPointViaDistanceStaysAtTheCameraForARayWithoutDepth) {
    MakeUiCamera();
    RectTransform* ui = MakeRect("Marker", {10, 10}, {0, 0, 0});
    // Looking along +x: the centre's ray has no z component.
    Camera* sideways = MakeCamera("Sideways", {1, 2, 3}, Quaternion::Euler(0, 90, 0));
    // The requested distance of 50 is ignored for such a ray: the result is the camera's position,
    // not (51, 2, 3).
    ExpectNear(Utils::UIPointToWorldPointViaDistance(ui, 50, nullptr, sideways), {1, 2, 3});
}

TEST_F(ConversionUtilsTest, AMissingUiCameraIsTheUiCameraComponentsAndItsAbsenceAnError) {
    RectTransform* rect = MakeRect("Rect", {200, 100}, {0, 0, 0});
    Camera* main = MakeCamera("Main", {0, 10, -10}, Quaternion::Euler(45, 0, 0), true);
    // These calls must come before MakeUiCamera. The main camera already exists, which shows that
    // it does not stand in for a missing UI camera.
    EXPECT_THROW(Utils::ScreenPointToLocalPointInRectangle(rect, Vector2{650, 370}, nullptr),
                 std::runtime_error);
    EXPECT_THROW(Utils::UIPointToWorldPoint(rect, 0, nullptr, main), std::runtime_error);

    MakeUiCamera();
    rect->SetPosition({100, 0, 0});
    // Through the UI camera the rect's centre is at pixel (740, 360).
    const Vector2 local =
        Utils::ScreenPointToLocalPointInRectangle(rect, Vector2{750, 380}, nullptr);
    // With one unit per pixel, pixel (750, 380) lies 10 right of and 20 above the rectangle's
    // centre at (740, 360).
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 20, 1e-3f);
    // The 3D form takes the x and y; the depth plays no part.
    const Vector2 from3d =
        Utils::ScreenPointToLocalPointInRectangle(rect, Vector3{750, 380, 99}, nullptr);
    EXPECT_EQ(from3d, local);
    // A camera given is used instead: without one the world is the screen.
    Camera* other = MakeCamera("Other", {0, 0, -100}, Quaternion::identity());
    other->SetOrthographic(true);
    other->SetOrthographicSize(720);
    const Vector2 wide = Utils::ScreenPointToLocalPointInRectangle(rect, Vector2{640, 360}, other);
    // This camera's centre pixel is world (0, 0), and the rectangle's centre is at x = 100, hence
    // -100. Treating the world as the screen would give (540, 360) instead.
    EXPECT_NEAR(wide.x, -100, 1e-3f);
    EXPECT_NEAR(wide.y, 0, 1e-3f);
}

TEST_F(ConversionUtilsTest, GetCameraSizeMeasuresTheViewAtTheDepthForBothProjections) {
    // The position and rotation do not appear in the expected sizes below: the result depends on
    // the projection and the depth alone.
    Camera* camera = MakeCamera("Camera", {4, 5, 6}, Quaternion::Euler(30, 60, 0));
    const float aspect = 1280.0f / 720.0f;
    float width = 0, height = 0;
    // The viewport rays start on the near plane (0.3): the depth counts from there.
    Utils::GetCameraSize(camera, 10, width, height);
    // The half angle of the vertical view is 30 degrees and the plane is 10.3 from the eye, so the
    // height is 2 * tan(30°) * 10.3, about 11.89. The width follows from the aspect ratio.
    const float h = 2 * std::tan(30 * 3.14159265f / 180) * (10 + 0.3f);
    EXPECT_NEAR(height, h, 1e-3f);
    EXPECT_NEAR(width, h * aspect, 1e-3f);

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    // An orthographic view does not widen with depth: a size of 5 gives a height of 10 and a width
    // of about 17.78 at both depths.
    for (float deep : {1.0f, 50.0f}) {
        Utils::GetCameraSize(camera, deep, width, height);
        EXPECT_NEAR(height, 10, 1e-3f);
        EXPECT_NEAR(width, 10 * aspect, 1e-3f);
    }
    EXPECT_THROW(Utils::GetCameraSize(nullptr, 1, width, height), std::invalid_argument);
}

TEST_F(ConversionUtilsTest, SetRectSizeAndPosSpansTheTwoCornersInTheRectsOwnScale) {
    GameObject* parent = GameObject::Create("Scaled");
    parent->transform()->SetLocalScale({2, 2, 1});
    RectTransform* rect = MakeRect("Rect", {1, 1}, {0, 0, 0}, parent->transform());
    // The upper right corner comes first and the lower left second; the rectangle ends up centred
    // between them at (20, 10).
    Utils::SetRectSizeAndPos(rect, {30, 20, 0}, {10, 0, 0});
    // The corners are 20 world units apart on each axis, and the parent doubles everything, so the
    // rectangle's own size has to be 10.
    EXPECT_EQ(rect->sizeDelta(), (Vector2{10, 10}));
    // The corners run clockwise from the bottom left: bottom left, top left, top right, bottom
    // right. The count is asserted so that a short result stops the test before it is indexed.
    const auto corners = Utils::GetWorldCorners(rect);
    ASSERT_EQ(corners.size(), 4u);
    ExpectNear(corners[0], {10, 0, 0});
    ExpectNear(corners[1], {10, 20, 0});
    ExpectNear(corners[2], {30, 20, 0});
    ExpectNear(corners[3], {30, 0, 0});

    EXPECT_THROW(Utils::SetRectSizeAndPos(rect, {NAN, 0, 0}, {0, 0, 0}), std::invalid_argument);
    // The refused call must leave the rectangle as it was, so NaN has to be detected before the
    // size or the position is written.
    EXPECT_EQ(rect->sizeDelta(), (Vector2{10, 10}));
    ExpectNear(rect->position(), {20, 10, 0});
}

TEST_F(ConversionUtilsTest, IntersectRectsAreStrictOnScreenAndInTheWorld) {
    RectTransform* a = MakeRect("A", {100, 100}, {50, 50, 0});         // 0..100
    RectTransform* edge = MakeRect("Edge", {100, 100}, {150, 50, 0});  // 100..200
    RectTransform* corner = MakeRect("Corner", {100, 100}, {150, 150, 0});
    RectTransform* part = MakeRect("Part", {100, 100}, {80, 80, 0});  // 30..130
    RectTransform* far = MakeRect("Far", {10, 10}, {500, 500, 0});
    struct Case {
        const char* name;
        RectTransform* other;
        Rect overlap;
        bool intersecting;
    };
    // Overlap runs from the larger minimum to the smaller maximum: for the partial case max(0, 30)
    // = 30 to min(100, 130) = 100, so 70 on each axis. Touching at an edge or corner has no area;
    // it counts as no intersection and gives a zero rectangle.
    const Case cases[] = {
        {"itself", a, {0, 0, 100, 100}, true},
        {"sharing an edge", edge, {}, false},
        {"sharing a corner", corner, {}, false},
        {"partly", part, {30, 30, 70, 70}, true},
        {"apart", far, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Utils::GetIntersectRect(a, c.other, nullptr), c.overlap);
        EXPECT_EQ(Utils::AreRectsIntersecting(a, c.other), c.intersecting);
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(Utils::AreRectsIntersecting(c.other, a), c.intersecting);
    }
    // Through a camera the screen rects are the camera's pixels.
    Camera* ui = MakeUiCamera();
    // The UI camera shifts world coordinates by (640, 360), so the overlap starting at (30, 30)
    // starts at pixel (670, 390); its size stays 70 because a unit is a pixel.
    ExpectNear(Utils::GetIntersectRect(a, part, ui), {670, 390, 70, 70});
    EXPECT_THROW(Utils::GetIntersectRect(a, nullptr, nullptr), std::invalid_argument);
}

TEST_F(ConversionUtilsTest, CalcRelativeImageBoundsCoversTheImagesInTheRootsSpace) {
    RectTransform* root = MakeRect("Root", {1000, 1000}, {100, 0, 0});
    RectTransform* target = MakeRect("Target", {10, 10}, {100, 0, 0}, root);
    // Puts the target on the root's centre, so that offsets within the target are also offsets in
    // the root's space.
    target->SetLocalPosition({0, 0, 0});
    RectTransform* left = MakeRect("Left", {20, 10}, {0, 0, 0}, target);
    left->SetLocalPosition({-50, 0, 0});
    RectTransform* up = MakeRect("Up", {10, 40}, {0, 0, 0}, target);
    up->SetLocalPosition({0, 30, 0});
    const Bounds zero;

    // No images at all: zero bounds, whatever the root.
    EXPECT_EQ(Utils::CalcRelativeImageBounds(target, nullptr, true), zero);
    // Only inactive images: zero unless they are asked for.
    left->gameObject()->AddComponent<Orvel::Image>();
    up->gameObject()->AddComponent<Orvel::Image>();
    left->gameObject()->SetActive(false);
    up->gameObject()->SetActive(false);
    EXPECT_EQ(Utils::CalcRelativeImageBounds(target, root, false), zero);
    const Bounds all = Utils::CalcRelativeImageBounds(target, root, true);
    // Left covers x -60..-40 and y -5..5, and Up covers x -5..5 and y 10..50. Their union runs
    // from (-60, -5) to (5, 50); the target's own rectangle has no image and adds nothing.
    ExpectNear(all.min(), {-60, -5, 0});
    ExpectNear(all.max(), {5, 50, 0});

    up->gameObject()->SetActive(true);
    const Bounds active = Utils::CalcRelativeImageBounds(target, root, false);
    ExpectNear(active.center, {0, 30, 0});
    ExpectNear(active.size(), {10, 40, 0});

    // A missing target or one without a rectangle: zero.
    EXPECT_EQ(Utils::CalcRelativeImageBounds(nullptr, root, true), zero);
    GameObject* plain = GameObject::Create("Plain");
    // The child does carry an image, so the zero result comes from the target's missing rectangle
    // and not from a lack of images.
    MakeRect("Image", {10, 10}, {0, 0, 0}, plain->transform())
        ->gameObject()
        ->AddComponent<Orvel::Image>();
    EXPECT_EQ(Utils::CalcRelativeImageBounds(plain->transform(), root, true), zero);
    // A null root passed earlier, while there were no images to measure. Now that the target has
    // some, a space to measure them in is required.
    EXPECT_THROW(Utils::CalcRelativeImageBounds(target, nullptr, true), std::invalid_argument);
}

TEST_F(ConversionUtilsTest, MissingRectanglesAnswerZeroWithoutACamera) {
    // The outputs start at 7 so that the zeros below prove they were written even though the call
    // reports failure.
    float x = 7, y = 7;
    EXPECT_FALSE(Utils::ScreenPoint2LocalPointInRectangle(nullptr, nullptr, 10, 20, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = y = 7;
    EXPECT_FALSE(Utils::ScreenPoint2WorldPointInRectangle(nullptr, nullptr, 10, 20, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // No main camera exists: a missing rectangle does not look for one.
    x = y = 7;
    Utils::GetScreenPosition(nullptr, nullptr, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    RectTransform* rect = MakeRect("Rect", {10, 10}, {0, 0, 0});
    // With a rectangle present a camera is needed after all, and this test has made none.
    EXPECT_THROW(Utils::GetScreenPosition(rect, nullptr, x, y), std::runtime_error);
}

TEST_F(ConversionUtilsTest, ScreenPointsOnARectanglesPlaneWithAndWithoutACamera) {
    RectTransform* rect = MakeRect("Rect", {200, 100}, {300, 200, 0});
    float x = 0, y = 0;
    // Without a camera pixels are world units, so the local point is (310 - 300, 180 - 200) = (10,
    // -20), while the world form below gives the pixel back unchanged.
    EXPECT_TRUE(Utils::ScreenPoint2LocalPointInRectangle(rect, nullptr, 310, 180, x, y));
    EXPECT_NEAR(x, 10, 1e-3f);
    EXPECT_NEAR(y, -20, 1e-3f);
    EXPECT_TRUE(Utils::ScreenPoint2WorldPointInRectangle(rect, nullptr, 310, 180, x, y));
    EXPECT_NEAR(x, 310, 1e-3f);
    EXPECT_NEAR(y, 180, 1e-3f);
    // A rectangle behind where the screen's rays start is never met.
    rect->SetPosition({300, 200, -200});
    // Only the depth differs from the successful calls above, so the failure comes from the
    // plane's position along the ray, not from the pixel.
    EXPECT_FALSE(Utils::ScreenPoint2LocalPointInRectangle(rect, nullptr, 310, 180, x, y));
}

TEST_F(ConversionUtilsTest, GetScreenPositionUsesTheMainCameraAndItsRenderScale) {
    Camera* main = MakeCamera("Main", {0, 0, -10}, Quaternion::identity(), true);
    RectTransform* rect = MakeRect("Rect", {10, 10}, {0, 0, 0});
    float x = 0, y = 0;
    Utils::GetScreenPosition(rect, nullptr, x, y);
    EXPECT_NEAR(x, 640, 1e-3f);
    EXPECT_NEAR(y, 360, 1e-3f);
    // The main camera rendering at half the screen's pixels.
    gScale = 0.5f;
    Utils::GetScreenPosition(rect, nullptr, x, y);
    // The position is divided by the render scale: 640 / 0.5 = 1280 and 360 / 0.5 = 720.
    EXPECT_NEAR(x, 1280, 1e-3f);
    EXPECT_NEAR(y, 720, 1e-3f);
    // Naming the main camera explicitly must give the same scaled result as leaving it out.
    Utils::GetScreenPosition(rect, main, x, y);
    EXPECT_NEAR(x, 1280, 1e-3f);
    // Another camera has the screen's pixels.
    Camera* ui = MakeUiCamera();
    rect->SetPosition({-40, 20, 0});
    Utils::GetScreenPosition(rect, ui, x, y);
    // gScale is still 0.5 here, yet the result is the plain 640 - 40 = 600 and 360 + 20 = 380: the
    // scale applies to the main camera alone.
    EXPECT_NEAR(x, 600, 1e-3f);
    EXPECT_NEAR(y, 380, 1e-3f);
}

TEST_F(ConversionUtilsTest, ScreenPoint2ViewPointIsTheEnginesAndZeroWithoutACamera) {
    Camera* camera = MakeCamera("Camera", {0, 0, 0}, Quaternion::identity());
    float vx = 1, vy = 1, vz = 1;
    Utils::ScreenPoint2ViewPoint(camera, 320, 540, 7, vx, vy, vz);
    // The pixel is divided by the screen size, 320 / 1280 and 540 / 720, and the depth passes
    // through unchanged.
    EXPECT_NEAR(vx, 0.25f, 1e-6f);
    EXPECT_NEAR(vy, 0.75f, 1e-6f);
    EXPECT_NEAR(vz, 7, 1e-6f);
    Utils::ScreenPoint2ViewPoint(nullptr, 320, 540, 7, vx, vy, vz);
    EXPECT_EQ((Vector3{vx, vy, vz}), Vector3::zero());
}

TEST_F(ConversionUtilsTest, WorldPointsIntoRectanglesThroughTheirCameras) {
    // The main camera looks straight down on the ground from height 10.
    MakeCamera("Main", {0, 10, 0}, Quaternion::Euler(90, 0, 0), true);
    // Centred on pixel (640, 360), because with no UI camera its world position is read as screen
    // pixels.
    RectTransform* rect = MakeRect("Rect", {200, 200}, {640, 360, 0});
    float x = 1, y = 1;
    // The ground's origin is the screen's centre: the rect's centre.
    Utils::WorldPointToLocalPointInRectangle(rect, 0, 0, nullptr, x, y);
    EXPECT_NEAR(x, 0, 1e-3f);
    EXPECT_NEAR(y, 0, 1e-3f);
    // The ground's +z is the screen's up.
    Utils::WorldPointToLocalPointInRectangle(rect, 0, 1, nullptr, x, y);
    EXPECT_NEAR(x, 0, 1e-3f);
    // Only the direction is checked, as the exact offset depends on the camera's perspective.
    EXPECT_GT(y, 0);

    Camera* level = MakeCamera("Level", {0, 0, -10}, Quaternion::identity());
    const Vector2 viaWorld =
        Utils::WorldPointToLocalPointInRectangle(rect, {0, 0, 0}, level, nullptr);
    EXPECT_NEAR(viaWorld.x, 0, 1e-3f);
    EXPECT_NEAR(viaWorld.y, 0, 1e-3f);
    ExpectNear(Utils::WorldPointToWorldPointInRectangle(rect, {0, 0, 0}, level, nullptr),
               {640, 360, 0});
    // This form does not fall back to the main camera, although one exists: the world camera has
    // to be given.
    EXPECT_THROW(Utils::WorldPointToWorldPointInRectangle(rect, {0, 0, 0}, nullptr, nullptr),
                 std::invalid_argument);

    // Made only now, so that the calls above ran without a UI camera and read the rectangle as
    // screen space.
    MakeUiCamera();
    RectTransform* ui = MakeRect("UI", {200, 200}, {0, 0, 0});
    const Vector2 viaUi = Utils::WorldPointToLocalPointInRectangle(ui, {0, 0, 0}, nullptr);
    // The world origin is seen at pixel (640, 360), where the UI camera also shows this
    // rectangle's centre. Read as screen space, the same pixel would give (640, 360) instead of
    // zero.
    EXPECT_NEAR(viaUi.x, 0, 1e-3f);
    EXPECT_NEAR(viaUi.y, 0, 1e-3f);
}

TEST_F(ConversionUtilsTest, RectangleContainsScreenPointTakesThePaddingOffLeftAndBottom) {
    RectTransform* rect = MakeRect("Rect", {100, 100}, {50, 50, 0});  // 0..100
    struct Case {
        Vector2 point;
        Vector2 padding;
        bool inside;
    };
    // A padding of 10 moves the left or bottom edge from 0 to 10, which excludes a point at 5. The
    // right and top edges stay at 100, so (95, 95) is still inside, and a negative padding widens
    // the rectangle: -10 lets in x = -5.
    const Case cases[] = {
        {{5, 5}, {0, 0}, true},     {{5, 50}, {10, 0}, false},  {{50, 5}, {0, 10}, false},
        {{95, 95}, {10, 10}, true}, {{-5, 50}, {-10, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(Utils::RectangleContainsScreenPoint(rect, c.point, nullptr, c.padding), c.inside);
    }
}

TEST_F(ConversionUtilsTest, ScenePosPos2WorldPosMeetsTheGroundAndAParallelRayIsNotFinite) {
    Camera* main = MakeCamera("Main", {0, 10, -10}, Quaternion::Euler(45, 0, 0), true);
    ExpectNear(Utils::ScenePosPos2WorldPos(640, 360, 0, nullptr), {0, 0, 0});
    ExpectNear(Utils::ScenePosPos2WorldPos(640, 360, 4, main), {0, 4, -4});

    Camera* level = MakeCamera("Level", {0, 5, 0}, Quaternion::identity());
    // Unlike UIPointToWorldPoint, which answers the camera's position for a level ray, this
    // conversion returns non-finite components. Callers whose camera may look along the horizon
    // have to check the result before using it.
    const Vector3 p = Utils::ScenePosPos2WorldPos(640, 360, 0, level);
    EXPECT_FALSE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isinf(p.z));
}

class PointerQueriesTest : public PointerFixture {
protected:
    void SetUp() override {
        // The base comes first, since it sets up the scene that Box adds to.
        PointerFixture::SetUp();
        box = Box("Box", {-200, 0})->gameObject();
        // Inner is a 50 x 50 child at Box's centre, which gives the handler search an ancestor to
        // climb to.
        inner = Box("Inner", {0, 0}, box->transform(), {50, 50})->gameObject();
        Frames(1);  // the canvas is drawn: its graphics can be hit
    }
    Orvel::GameObject* box = nullptr;
    Orvel::GameObject* inner = nullptr;
};

TEST_F(PointerQueriesTest, IsPointerOverUIObjectRaycastsThroughTheCurrentSystem) {
    EXPECT_TRUE(Utils::IsPointerOverUIObject(640 - 200, 360));
    // This point is 40 left of and 30 below Box's centre, outside Inner's 25 unit half size, so
    // Box itself is what gets hit.
    EXPECT_TRUE(Utils::IsPointerOverUIObject(640 - 240, 330));
    EXPECT_FALSE(Utils::IsPointerOverUIObject(640, 600));
    // Without an event system the same point that was hit above answers false rather than failing.
    Orvel::Object::DestroyImmediate(systemObject);
    EXPECT_FALSE(Utils::IsPointerOverUIObject(640 - 200, 360));
}

TEST_F(PointerQueriesTest, ClickHandlersAreFoundOnTheObjectOrItsNearestAncestor) {
    EXPECT_EQ(Utils::GetPointClickHandlerGo(inner), nullptr);
    EXPECT_FALSE(Utils::CanHandlePointClickEvent(inner));

    auto* clicks = box->AddComponent<PointerTest::Clicks>();
    EXPECT_EQ(Utils::GetPointClickHandlerGo(inner), box);
    EXPECT_EQ(Utils::GetPointClickHandlerGo(box), box);
    // The two queries differ: the handler lookup climbs to Box, while this one asks about the
    // object itself and ignores its ancestors.
    EXPECT_FALSE(Utils::CanHandlePointClickEvent(inner));
    EXPECT_TRUE(Utils::CanHandlePointClickEvent(box));

    inner->AddComponent<PointerTest::Handler<Orvel::IPointerClickHandler>>();
    // A handler on the object itself wins over the one still present on its parent.
    EXPECT_EQ(Utils::GetPointClickHandlerGo(inner), inner);
    EXPECT_TRUE(Utils::CanHandlePointClickEvent(inner));

    // A handler of another kind, or a disabled one, does not count.
    GameObject* hover = Box("Hover", {200, 0})->gameObject();
    hover->AddComponent<PointerTest::Hover>();
    EXPECT_FALSE(Utils::CanHandlePointClickEvent(hover));
    clicks->SetEnabled(false);
    EXPECT_FALSE(Utils::CanHandlePointClickEvent(box));

    EXPECT_THROW(Utils::GetPointClickHandlerGo(nullptr), std::invalid_argument);
    EXPECT_THROW(Utils::CanHandlePointClickEvent(nullptr), std::invalid_argument);
}

// The members through Host.Utils: results first, then the outputs.
class ConversionBindingsTest : public ConversionUtilsTest {
protected:
    // The engine is reset before the bindings are registered, so the environment starts against
    // the fresh engine.
    void SetUp() override {
        ConversionUtilsTest::SetUp();
        env_.Register(RegisterCoreBindings)
            .Register(RegisterUiBindings)
            .Register(RegisterToolboxBindings);
    }
    void TearDown() override {
        // The environment goes first, while the engine objects its globals refer to have not yet
        // been cleared by the engine's reset.
        env_.Dispose();
        ConversionUtilsTest::TearDown();
    }
    std::string Eval(const std::string& code) { return LuaTest::Eval<std::string>(env_, code); }

    Lua::Env env_;
};

TEST_F(ConversionBindingsTest, OutputsFollowTheResultInDeclarationOrder) {
    RectTransform* rect = MakeRect("Rect", {200, 100}, {300, 200, 0});
    Camera* camera = MakeCamera("Camera", {0, 0, 0}, Quaternion::identity());
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    env_.SetGlobal("rect", rect);
    env_.SetGlobal("camera", camera);
    EXPECT_EQ(Eval("return string.format('%s %g %g', "
                   "Host.Utils.ScreenPoint2LocalPointInRectangle(rect, nil, 310, 180))"),
              "true 10 -20");
    // The width comes before the height: a size of 5 gives a height of 10, and 10 * 1280 / 720 is
    // 17.7778.
    EXPECT_EQ(Eval("return string.format('%g %g', Host.Utils.GetCameraSize(camera, 3))"),
              "17.7778 10");
    EXPECT_EQ(Eval("return string.format('%g %g %g', "
                   "Host.Utils.ScreenPoint2ViewPoint(camera, 320, 540, 2))"),
              "0.25 0.75 2");
    // The ground-point form answers two numbers, the vector forms a table.
    MakeCamera("Main", {300, 0, -10}, Quaternion::identity(), true);
    // The main camera stands at x = 300 and looks along +z, so ground point (300, 0) is at pixel
    // (640, 360). Relative to the rectangle's centre at (300, 200) that is (340, 160).
    EXPECT_EQ(Eval("local x, y = Host.Utils.WorldPointToLocalPointInRectangle(rect, 300, 0, nil) "
                   "return string.format('%g %g', x, y)"),
              "340 160");
    EXPECT_EQ(Eval("local v = Host.Utils.WorldPointToLocalPointInRectangle("
                   "rect, {x = 300, y = 200, z = 0}, camera, nil) return type(v)"),
              "table");
}

TEST_F(ConversionBindingsTest, MissingMeansNilOrDestroyedAndValuesCrossAsTables) {
    RectTransform* rect = MakeRect("Gone", {10, 10}, {0, 0, 0});
    // Stored before the object is destroyed, so the script is left holding a reference to
    // something that is gone, which must behave like nil where nil is allowed.
    env_.SetGlobal("gone", rect);
    Orvel::Object::DestroyImmediate(rect->gameObject());
    EXPECT_EQ(Eval("return string.format('%s %g %g', "
                   "Host.Utils.ScreenPoint2LocalPointInRectangle(gone, nil, 1, 2))"),
              "false 0 0");
    EXPECT_EQ(Eval("return string.format('%g %g', Host.Utils.GetScreenPosition(nil, nil))"), "0 0");
    // Where a member needs the object, a destroyed one is a script error.
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.Utils.GetWorldCorners(gone)"), "");

    // Rotate writes into the table passed as its third argument and leaves other keys such as w
    // alone. Turning (1, 0, 0) by 90 degrees about z gives (0, 1, 0); x and z are compared with a
    // tolerance because the rotation may leave a tiny remainder.
    EXPECT_EQ(Eval("local t = {w = 1} Host.Utils.Rotate({x = 1, y = 0, z = 0}, {x = 0, y = 0, "
                   "z = 90}, t) return string.format('%s %.3f %s %d', math.abs(t.x) < 1e-6, t.y, "
                   "math.abs(t.z) < 1e-6, t.w)"),
              "true 1.000 true 1");

    RectTransform* root = MakeRect("Root", {100, 100}, {0, 0, 0});
    RectTransform* child = MakeRect("Child", {20, 10}, {0, 0, 0}, root);
    child->SetLocalPosition({5, 0, 0});
    env_.SetGlobal("root", root);
    env_.SetGlobal("child", child);
    EXPECT_EQ(Eval("local b = Host.Utils.CalculateRelativeRectTransformBounds(root, child, false) "
                   "return string.format('%g %g %g %g', b.center.x, b.center.y, b.size.x, "
                   "b.size.y)"),
              "5 0 20 10");
    // Lua counts from 1, so c[1] is the bottom left corner with x = 5 - 10 = -5, and c[3] is the
    // top right with y = 5.
    EXPECT_EQ(Eval("local c = Host.Utils.GetWorldCorners(child) "
                   "return string.format('%d %g %g', #c, c[1].x, c[3].y)"),
              "4 -5 5");
    // The child lies wholly inside the root's -50..50 square, so the intersection is the child's
    // own rectangle, given by its lower left corner and size.
    EXPECT_EQ(Eval("local r = Host.Utils.GetIntersectRect(root, child, nil) "
                   "return string.format('%g %g %g %g', r.x, r.y, r.width, r.height)"),
              "-5 -5 20 10");
}

}  // namespace

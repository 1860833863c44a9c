/*
 * Checks the camera's mapping between world, viewport and screen, its frustum and the choice of
 * main camera against values worked out by hand. Most tests place a camera, set a screen size or
 * target texture, and compare the results with plain trigonometry; several then map the point back
 * again. The screen size is static state that feeds the aspect ratio, so the expected numbers hold
 * for the size in force at that moment. Plane raycasts are tested here too, because the ground
 * checks rely on them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Geometry.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderTexture.h"

using namespace Orvel;

namespace {

// The tolerance is absolute and applies to each component separately. A failure is reported at
// these lines, not at the caller's.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Takes degrees and returns radians, for use with std::tan and std::sin: Deg(180) is pi.
float Deg(float d) {
    return d * std::numbers::pi_v<float> / 180;
}

class CameraTest : public EngineTest {
protected:
    // At (0, 10, -10), pitched 45 degrees down: the screen's centre looks at
    // the origin.
    Camera* MakeCamera(const char* tag = "MainCamera") {
        GameObject* obj = GameObject::Create("Camera");
        obj->SetTag(tag);
        obj->transform()->SetPosition({0, 10, -10});
        // A positive x angle pitches down, giving the forward direction (0, -0.707, 0.707). From
        // (0, 10, -10) it reaches the origin after 10 * sqrt(2), about 14.14 units, a depth the
        // tests use again.
        obj->transform()->SetRotation(Quaternion::Euler(45, 0, 0));
        return obj->AddComponent<Camera>();
    }

    // Where the ray meets the ground plane y = 0.
    static Vector3 Ground(const Ray& ray) {
        float enter = 0;
        // A miss records a failure but does not stop the test; the point returned is then computed
        // from whatever Raycast left in enter.
        EXPECT_TRUE(Plane(Vector3::up(), Vector3::zero()).Raycast(ray, enter));
        return ray.GetPoint(enter);
    }
};

TEST_F(CameraTest, TheScreenHasADefaultSizeAndRefusesNonPositiveOnes) {
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    Screen::SetSize(800, 600);
    EXPECT_EQ(Screen::width(), 800);
    for (auto [w, h] : {std::pair{0, 600}, std::pair{800, -1}, std::pair{0, 0}})
        EXPECT_THROW(Screen::SetSize(w, h), std::invalid_argument);
    // Still the height set before the refused calls, so neither -1 nor 0 was stored.
    EXPECT_EQ(Screen::height(), 600);
    // The size is not tied to a camera or a scene; resetting the engine is what brings the default
    // back.
    Engine::Reset();
    EXPECT_EQ(Screen::width(), 1280);
}

TEST_F(CameraTest, ScreenRaysHitTheGroundWhereTheAnglesSay) {
    Camera* camera = MakeCamera();
    EXPECT_EQ(camera->fieldOfView(), 60);
    EXPECT_NEAR(camera->aspect(), 16.0f / 9.0f, 1e-6f);
    EXPECT_EQ(camera->pixelWidth(), 1280);
    // Vertical half angle 30: the top edge looks 15 degrees down, the bottom
    // edge 75; the right edge's direction is (tan30 * 16/9, 0, 1) in the
    // camera's frame.
    const float tanX = std::tan(Deg(30)) * 16 / 9;
    // The camera is 10 above the ground, so a ray pointing a degrees down lands 10 / tan(a) ahead
    // of z = -10: the top edge at about -10 + 37.32 = 27.32, the bottom edge at about -10 + 2.68 =
    // -7.32. The side rays lie in the plane through the origin, 10 / sin(45) = 14.14 away, so they
    // land at x = 1.026 * 14.14, about 14.5, on either side.
    struct Case {
        Vector3 screen;
        Vector3 ground;
    } cases[] = {
        {{640, 360, 0}, {0, 0, 0}},
        {{640, 720, 0}, {0, 0, -10 + 10 / std::tan(Deg(15))}},
        {{640, 0, 0}, {0, 0, -10 + 10 / std::tan(Deg(75))}},
        {{1280, 360, 0}, {tanX * 10 / std::sin(Deg(45)), 0, 0}},
        {{0, 360, 0}, {-tanX * 10 / std::sin(Deg(45)), 0, 0}},
    };
    for (const auto& c : cases) {
        const Ray ray = camera->ScreenPointToRay(c.screen);
        ExpectNear(Ground(ray), c.ground);
        // The ray starts on the near plane, in front of the camera.
        EXPECT_NEAR(camera->WorldToViewportPoint(ray.origin).z, 0.3f, 1e-4f);
        // And the ground point goes back to the same pixel.
        const Vector3 back = camera->WorldToScreenPoint(c.ground);
        // Looser than the world tolerance because the unit is a pixel: an error in viewport terms
        // is multiplied by 1280 here.
        EXPECT_NEAR(back.x, c.screen.x, 0.05f);
        EXPECT_NEAR(back.y, c.screen.y, 0.05f);
    }
    // The z of a viewport point is the distance along the camera's forward axis in world units,
    // not a depth between 0 and 1.
    ExpectNear(camera->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10 * std::sqrt(2.0f)});
    ExpectNear(camera->ViewportPointToRay({0.5f, 0.5f, 0}).direction,
               {0, -std::sqrt(0.5f), std::sqrt(0.5f)});
}

TEST_F(CameraTest, WorldToViewportAndBackRoundTrips) {
    Camera* camera = MakeCamera();
    // Resized after the camera was made, so the mapping has to follow the current size; the aspect
    // ratio is now 2.
    Screen::SetSize(1000, 500);
    // The points need not be in view. (2, 9, -9) has depth 1.414 and a half width of 1.633 there,
    // so its viewport x is about 1.11, and it must come back without being clamped.
    for (Vector3 world : {Vector3{0, 0, 0}, Vector3{5, 0, 20}, Vector3{-30, 4, 60},
                          Vector3{2, 9, -9}, Vector3{0.1f, -3, 400}}) {
        const Vector3 viewport = camera->WorldToViewportPoint(world);
        ExpectNear(camera->ViewportToWorldPoint(viewport), world);
        const Vector3 screen = camera->WorldToScreenPoint(world);
        EXPECT_NEAR(screen.x, viewport.x * 1000, 1e-2f);
        EXPECT_NEAR(screen.y, viewport.y * 500, 1e-2f);
        ExpectNear(camera->ScreenToWorldPoint(screen), world);
        // The matrices agree with the direct maths: clip = P * V * p.
        const Vector3 ndc =
            (camera->projectionMatrix() * camera->worldToCameraMatrix()).MultiplyPoint(world);
        // Normalised device coordinates run from -1 to 1, viewport coordinates from 0 to 1: -1
        // becomes 0, the left or bottom edge, and 0 becomes 0.5.
        EXPECT_NEAR((ndc.x + 1) / 2, viewport.x, 1e-4f);
        EXPECT_NEAR((ndc.y + 1) / 2, viewport.y, 1e-4f);
    }
}

TEST_F(CameraTest, FrustumPlanesComeLeftRightBottomTopNearFarFacingInwards) {
    // A square screen with a 90 degree field of view puts the four side planes at 45 degrees,
    // which gives the simple normals below.
    Screen::SetSize(500, 500);
    GameObject* obj = GameObject::Create("Camera");
    auto* camera = obj->AddComponent<Camera>();
    camera->SetFieldOfView(90);
    camera->SetNearClipPlane(1);
    camera->SetFarClipPlane(100);
    std::array<Plane, 6> planes;
    GeometryUtility::CalculateFrustumPlanes(*camera, planes);
    const float h = std::sqrt(0.5f);
    const Vector3 normals[] = {{h, 0, h}, {-h, 0, h}, {0, h, h}, {0, -h, h}, {0, 0, 1}, {0, 0, -1}};
    // A point's signed distance is normal · point + distance. The side planes pass through the
    // camera at the origin, hence 0. The near plane is z - 1 and the far plane 100 - z, hence -1
    // and 100.
    const float distances[] = {0, 0, 0, 0, -1, 100};
    for (size_t i = 0; i < 6; ++i) {
        ExpectNear(planes[i].normal, normals[i], 1e-5f);
        EXPECT_NEAR(planes[i].distance, distances[i], 1e-3f) << i;
    }
    // Each point lies outside exactly the plane named, inside the others.
    struct Case {
        Vector3 point;
        int outside;  // -1: inside all
    } cases[] = {{{0, 0, 50}, -1}, {{-60, 0, 50}, 0}, {{60, 0, 50}, 1}, {{0, -60, 50}, 2},
                 {{0, 60, 50}, 3}, {{0, 0, 0.5f}, 4}, {{0, 0, 150}, 5}, {{49, -49, 50}, -1}};
    // With outside at -1 no index matches, so the point must be inside all six planes. (49, -49,
    // 50) tests this close to an edge: it is 1 / sqrt(2), about 0.71, inside both the right and
    // the bottom plane. (60, 0, 50) is about 7.07 beyond the right one.
    for (const auto& c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(planes[static_cast<size_t>(i)].GetDistanceToPoint(c.point) >= 0,
                      i != c.outside)
                << "plane " << i << " point " << c.point.x << "," << c.point.y << "," << c.point.z;

    // A turned and moved camera carries its planes along.
    obj->transform()->SetPosition({10, 0, 0});
    obj->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // looks along +x
    // The array holds plain plane values from the earlier call, so they must be calculated again
    // after the camera moves.
    GeometryUtility::CalculateFrustumPlanes(*camera, planes);
    ExpectNear(planes[4].normal, {1, 0, 0}, 1e-5f);
    // The near plane lies 1 in front of the camera at x = 10, so x = 11 is exactly on it.
    EXPECT_NEAR(planes[4].GetDistanceToPoint({11, 0, 0}), 0, 1e-4f);
    for (const Plane& p : planes) EXPECT_GE(p.GetDistanceToPoint({60, 0, 0}), 0);
}

TEST_F(CameraTest, PlaneRaycastsTellHitsFromParallelAndBehind) {
    const Plane ground(Vector3::up(), Vector3::zero());
    struct Case {
        Ray ray;
        bool hit;
        // The distance along the normalised ray. A plane behind the origin is a miss but still
        // reports its negative distance. The last ray comes from below, rises 1 / sqrt(2) per unit
        // and so needs 5 * sqrt(2) to climb 5.
        float enter;
    } cases[] = {
        {Ray({0, 10, 0}, {0, -1, 0}), true, 10},
        {Ray({0, 10, 0}, {0, -2, 0}), true, 10},   // the direction is normalised
        {Ray({0, 10, 0}, {1, 0, 0}), false, 0},    // parallel
        {Ray({0, 10, 0}, {0, 1, 0}), false, -10},  // the plane is behind
        {Ray({0, -5, 0}, {0, 1, 1}), true, 5 * std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        // A start value no case expects, so the parallel case proves that Raycast writes 0 on a
        // miss instead of leaving the variable alone.
        float enter = 123;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-4f);
    }
    const Plane raised({0, 2, 0}, 3.0f);  // y = -3 after normalising
    EXPECT_EQ(raised.normal, (Vector3{0, 1, 0}));
    // The distance is taken as passed and not divided by the normal's length of 2: it stays 3
    // rather than becoming 1.5.
    EXPECT_FLOAT_EQ(raised.GetDistanceToPoint({0, 0, 0}), 3);
    EXPECT_TRUE(raised.GetSide({0, 0, 0}));
    EXPECT_EQ(raised.ClosestPointOnPlane({4, 5, 6}), (Vector3{4, -3, 6}));
}

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTagged) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* untagged = MakeCamera("Untagged");
    Camera* first = MakeCamera();
    Camera* second = MakeCamera();
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    // The camera component itself stays enabled here; an inactive object is enough to rule it out.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // Enabled again before being destroyed, so the null result below comes from the destruction
    // and not from the earlier disabling. The second camera is still inactive.
    first->SetEnabled(true);
    Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    // A tag given long after the camera was created counts as well.
    untagged->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), untagged);
}

TEST_F(CameraTest, ATargetTextureGivesTheCameraItsPixels) {
    Camera* camera = MakeCamera();
    RenderTexture* target = RenderTexture::Create(640, 480, "Scaled");
    camera->SetTargetTexture(target);
    EXPECT_EQ(camera->pixelWidth(), 640);
    EXPECT_EQ(camera->pixelHeight(), 480);
    EXPECT_NEAR(camera->aspect(), 4.0f / 3.0f, 1e-6f);
    // The centre of the texture is the centre of the view.
    ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {320, 240, 10 * std::sqrt(2.0f)});
    ExpectNear(Ground(camera->ScreenPointToRay({320, 240, 0})), {0, 0, 0});
    // Destroyed while the camera still refers to it: the camera must then report no target and
    // take its size from the screen again.
    Object::DestroyImmediate(target);
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(camera->pixelWidth(), 1280) << "back to the screen once the texture is gone";
    // A zero side, a negative side and a side that is too large.
    for (auto [w, h] : {std::pair{0, 1}, std::pair{1, -1}, std::pair{16385, 1}})
        EXPECT_THROW(RenderTexture::Create(w, h), std::invalid_argument);
}

TEST_F(CameraTest, AnOrthographicCameraMapsItsBoxAndCastsParallelRays) {
    Screen::SetSize(800, 400);
    GameObject* obj = GameObject::Create("Ortho");
    obj->transform()->SetPosition({1, 2, -5});
    auto* camera = obj->AddComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(4);  // 8 high, 16 wide
    camera->SetNearClipPlane(1);
    camera->SetFarClipPlane(21);
    // The orthographic size is half the height, so with an aspect ratio of 2 the view reaches 8
    // sideways and 4 up or down from (1, 2). For (5, 3, 50) that gives 0.5 + 4 / 16 = 0.75 and 0.5
    // + 1 / 8 = 0.625. Its depth of 55 lies beyond the far plane at 21 and is still not clamped.
    struct Case {
        Vector3 world;
        Vector3 viewport;
    } cases[] = {
        {{1, 2, 0}, {0.5f, 0.5f, 5}},
        {{9, 6, 10}, {1, 1, 15}},  // the distance does not shrink the view
        {{-7, -2, -4}, {0, 0, 1}},
        {{5, 3, 50}, {0.75f, 0.625f, 55}},
    };
    for (const auto& c : cases) {
        ExpectNear(camera->WorldToViewportPoint(c.world), c.viewport);
        ExpectNear(camera->ViewportToWorldPoint(c.viewport), c.world);
        const Vector3 screen = camera->WorldToScreenPoint(c.world);
        ExpectNear(screen, {c.viewport.x * 800, c.viewport.y * 400, c.viewport.z});
        ExpectNear(camera->ScreenToWorldPoint(screen), c.world);
        // The ray through a point starts on the near plane straight in front
        // of it and runs along the camera's forward axis.
        const Ray ray = camera->ViewportPointToRay(c.viewport);
        ExpectNear(ray.direction, {0, 0, 1});
        // The near plane is at z = -5 + 1 = -4. The z passed in the viewport point has no effect
        // on where the ray starts.
        ExpectNear(ray.origin, {c.world.x, c.world.y, -4});
        // Inside the clip box exactly where the viewport says.
        const Vector3 ndc =
            (camera->projectionMatrix() * camera->worldToCameraMatrix()).MultiplyPoint(c.world);
        EXPECT_NEAR((ndc.x + 1) / 2, c.viewport.x, 1e-5f);
        EXPECT_NEAR((ndc.y + 1) / 2, c.viewport.y, 1e-5f);
    }
    // The frustum planes of the box: a point beyond the side is outside.
    std::array<Plane, 6> planes;
    // The right side is at x = 1 + 8 = 9, between the two points tested, and the far plane at z =
    // -5 + 21 = 16.
    GeometryUtility::CalculateFrustumPlanes(*camera, planes);
    EXPECT_GE(planes[1].GetDistanceToPoint({8.9f, 2, 10}), 0);
    EXPECT_LT(planes[1].GetDistanceToPoint({9.1f, 2, 10}), 0);
    EXPECT_NEAR(planes[5].GetDistanceToPoint({1, 2, 16}), 0, 1e-4f);
}

TEST_F(CameraTest, FrustumCornersLieOnTheCrossSectionInTheCamerasOwnSpace) {
    Screen::SetSize(400, 200);
    Camera* camera = MakeCamera();  // turned and moved: the corners are local
    camera->SetFieldOfView(90);
    std::array<Vector3, 4> corners;
    // The corners come bottom left, top left, top right, bottom right, each with the requested
    // distance as its z.
    camera->CalculateFrustumCorners({0, 0, 1, 1}, 10, corners);
    // Half height tan(45) * 10, half width twice that.
    const Vector3 whole[] = {{-20, -10, 10}, {-20, 10, 10}, {20, 10, 10}, {20, -10, 10}};
    for (size_t i = 0; i < 4; ++i) ExpectNear(corners[i], whole[i]);
    // The rectangle is x, y, width, height in viewport units, here x from 0.5 to 1 and y from 0.25
    // to 0.75. At distance 2 the whole section is 8 by 4, so this part spans x from 0 to 4 and y
    // from -1 to 1.
    camera->CalculateFrustumCorners({0.5f, 0.25f, 0.5f, 0.5f}, 2, corners);
    const Vector3 part[] = {{0, -1, 2}, {0, 1, 2}, {4, 1, 2}, {4, -1, 2}};
    for (size_t i = 0; i < 4; ++i) ExpectNear(corners[i], part[i]);
    // Each corner, taken to the world, is where the viewport corner lies.
    ExpectNear(camera->transform()->TransformPoint(corners[2]),
               camera->ViewportToWorldPoint({1, 0.75f, 2}));

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3);
    // Distance does not widen an orthographic section: half height 3 and half width 6 at distance
    // 7, where the 90 degree perspective view would have 7 and 14.
    camera->CalculateFrustumCorners({0, 0, 1, 1}, 7, corners);
    const Vector3 box[] = {{-6, -3, 7}, {-6, 3, 7}, {6, 3, 7}, {6, -3, 7}};
    for (size_t i = 0; i < 4; ++i) ExpectNear(corners[i], box[i]);
}

TEST_F(CameraTest, SceneFilesSetTheProjection) {
    GameObject* obj = ObjectTreeJson::Instantiate(R"({"name": "FromFile", "components": [
        {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 12.5}}]})");
    auto* camera = obj->GetComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->orthographic());
    EXPECT_EQ(camera->orthographicSize(), 12.5f);
    // Made after the one from the file, so it also shows that the file's values do not leak into
    // the defaults.
    Camera* plain = MakeCamera();
    EXPECT_FALSE(plain->orthographic());
    EXPECT_EQ(plain->orthographicSize(), 5);
}

}  // namespace

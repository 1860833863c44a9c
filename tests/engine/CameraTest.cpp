#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Geometry.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GeometryUtility.h"

using namespace Orvel;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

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
        obj->transform()->SetRotation(Quaternion::Euler(45, 0, 0));
        return obj->AddComponent<Camera>();
    }

    // Where the ray meets the ground plane y = 0.
    static Vector3 Ground(const Ray& ray) {
        float enter = 0;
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
    EXPECT_EQ(Screen::height(), 600);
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
        EXPECT_NEAR(back.x, c.screen.x, 0.05f);
        EXPECT_NEAR(back.y, c.screen.y, 0.05f);
    }
    ExpectNear(camera->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10 * std::sqrt(2.0f)});
    ExpectNear(camera->ViewportPointToRay({0.5f, 0.5f, 0}).direction,
               {0, -std::sqrt(0.5f), std::sqrt(0.5f)});
}

TEST_F(CameraTest, WorldToViewportAndBackRoundTrips) {
    Camera* camera = MakeCamera();
    Screen::SetSize(1000, 500);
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
        EXPECT_NEAR((ndc.x + 1) / 2, viewport.x, 1e-4f);
        EXPECT_NEAR((ndc.y + 1) / 2, viewport.y, 1e-4f);
    }
}

TEST_F(CameraTest, FrustumPlanesComeLeftRightBottomTopNearFarFacingInwards) {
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
    for (const auto& c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(planes[static_cast<size_t>(i)].GetDistanceToPoint(c.point) >= 0,
                      i != c.outside)
                << "plane " << i << " point " << c.point.x << "," << c.point.y << "," << c.point.z;

    // A turned and moved camera carries its planes along.
    obj->transform()->SetPosition({10, 0, 0});
    obj->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // looks along +x
    GeometryUtility::CalculateFrustumPlanes(*camera, planes);
    ExpectNear(planes[4].normal, {1, 0, 0}, 1e-5f);
    EXPECT_NEAR(planes[4].GetDistanceToPoint({11, 0, 0}), 0, 1e-4f);
    for (const Plane& p : planes) EXPECT_GE(p.GetDistanceToPoint({60, 0, 0}), 0);
}

TEST_F(CameraTest, PlaneRaycastsTellHitsFromParallelAndBehind) {
    const Plane ground(Vector3::up(), Vector3::zero());
    struct Case {
        Ray ray;
        bool hit;
        float enter;
    } cases[] = {
        {Ray({0, 10, 0}, {0, -1, 0}), true, 10},
        {Ray({0, 10, 0}, {0, -2, 0}), true, 10},   // the direction is normalised
        {Ray({0, 10, 0}, {1, 0, 0}), false, 0},    // parallel
        {Ray({0, 10, 0}, {0, 1, 0}), false, -10},  // the plane is behind
        {Ray({0, -5, 0}, {0, 1, 1}), true, 5 * std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        float enter = 123;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-4f);
    }
    const Plane raised({0, 2, 0}, 3.0f);  // y = -3 after normalising
    EXPECT_EQ(raised.normal, (Vector3{0, 1, 0}));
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
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first->SetEnabled(true);
    Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    untagged->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), untagged);
}

}  // namespace

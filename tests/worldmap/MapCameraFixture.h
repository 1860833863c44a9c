#pragma once
// A map camera in a pose whose ground projection is worked out by hand:
// at (100, 50, 200), pitched 45 degrees down about x, 60 degrees vertical
// field of view, on a 1280 x 720 screen. The expected values below follow
// from that pose alone (camera-space directions through screen points,
// turned by the pitch and followed to the plane), never from the camera
// code under test.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "worldmap/WorldCameraSystem.h"

namespace MapCamera {

constexpr double kX = 100, kHeight = 50, kZ = 200;
constexpr double kPitchDeg = 45;
constexpr double kWidth = 1280, kHeightPx = 720;

inline double Rad(double deg) {
    return deg * std::numbers::pi / 180.0;
}
inline double TanHalfFov() {
    return std::tan(Rad(30));
}
inline double Aspect() {
    return kWidth / kHeightPx;
}

// A world direction through the screen point, for a camera pitched by
// pitchDeg about x (y' = y cos p - z sin p, z' = y sin p + z cos p).
struct Direction {
    double x, y, z;
};
inline Direction ThroughScreen(double sx, double sy, double pitchDeg = kPitchDeg) {
    const double cx = (2 * sx / kWidth - 1) * TanHalfFov() * Aspect();
    const double cy = (2 * sy / kHeightPx - 1) * TanHalfFov();
    const double p = Rad(pitchDeg);
    return {cx, cy * std::cos(p) - std::sin(p), cy * std::sin(p) + std::cos(p)};
}

// Where the line from the camera in that direction meets y = planeY.
inline Orvel::Vector3 OnPlane(Direction d, double planeY, double cameraHeight = kHeight) {
    const double t = (planeY - cameraHeight) / d.y;
    return {static_cast<float>(kX + d.x * t), static_cast<float>(planeY),
            static_cast<float>(kZ + d.z * t)};
}
inline Orvel::Vector3 GroundUnder(double sx, double sy, double planeY = 0,
                                  double cameraHeight = kHeight) {
    return OnPlane(ThroughScreen(sx, sy), planeY, cameraHeight);
}

// The view the pose gives for a scale: rectangle symmetric about the focus
// x, from the near-left ground point to the far-right one.
struct View {
    Orvel::Vector3 focus;
    Orvel::Rect rect;
    std::array<Orvel::Vector2, 4> points;
};
inline View ExpectedView(double scale, double cameraHeight = kHeight) {
    // Forward (0, -sin p, cos p) meets the ground cameraHeight / tan p ahead.
    const Orvel::Vector3 focus{static_cast<float>(kX), 0,
                               static_cast<float>(kZ + cameraHeight / std::tan(Rad(kPitchDeg)))};
    const Orvel::Vector3 p0 = GroundUnder(0, 0, 0, cameraHeight);
    const Orvel::Vector3 p1 = GroundUnder(kWidth, kHeightPx * scale, 0, cameraHeight);
    const float xMin = focus.x - (p1.x - focus.x);
    return {focus,
            {xMin, p0.z, p1.x - xMin, p1.z - p0.z},
            {{{p0.x, p0.z}, {2 * focus.x - p0.x, p0.z}, {p1.x, p1.z}, {2 * focus.x - p1.x, p1.z}}}};
}

}  // namespace MapCamera

class MapCameraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Orvel::Screen::SetSize(1280, 720);
        cameraObject = Orvel::GameObject::Create("MapCamera");
        camera = cameraObject->AddComponent<Orvel::Camera>();
        system = cameraObject->AddComponent<WorldCameraSystem>();
        Pose(MapCamera::kHeight, MapCamera::kPitchDeg);
    }
    void TearDown() override {
        WorldCameraSystem::mainCamera = nullptr;
        EngineTest::TearDown();
        Orvel::Screen::SetSize(Orvel::Screen::kDefaultWidth, Orvel::Screen::kDefaultHeight);
    }

    void Pose(double height, double pitchDeg) const {
        camera->transform()->SetLocalPosition({static_cast<float>(MapCamera::kX),
                                               static_cast<float>(height),
                                               static_cast<float>(MapCamera::kZ)});
        camera->transform()->SetLocalEulerAngles({static_cast<float>(pitchDeg), 0, 0});
    }

    Orvel::GameObject* cameraObject = nullptr;
    Orvel::Camera* camera = nullptr;
    WorldCameraSystem* system = nullptr;
};

namespace MapCamera {

// Within tolerance, or within 3e-5 of the expected value's size.
inline void Near(float actual, float expected, float tolerance) {
    EXPECT_NEAR(actual, expected, std::max(tolerance, 3e-5f * std::abs(expected)));
}
inline void ExpectNear(Orvel::Vector3 actual, Orvel::Vector3 expected, float tolerance = 5e-3f) {
    Near(actual.x, expected.x, tolerance);
    Near(actual.y, expected.y, tolerance);
    Near(actual.z, expected.z, tolerance);
}
inline void ExpectNear(Orvel::Vector2 actual, Orvel::Vector2 expected, float tolerance = 5e-3f) {
    Near(actual.x, expected.x, tolerance);
    Near(actual.y, expected.y, tolerance);
}
inline void ExpectNear(Orvel::Rect actual, Orvel::Rect expected, float tolerance = 5e-3f) {
    Near(actual.x, expected.x, tolerance);
    Near(actual.y, expected.y, tolerance);
    Near(actual.width, expected.width, tolerance);
    Near(actual.height, expected.height, tolerance);
}

}  // namespace MapCamera

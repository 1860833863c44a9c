/*
 * Compares the world camera's geometry with values worked out independently from a known pose: the
 * camera stands at (100, 50, 200) and looks down at 45 degrees, so its axis meets the ground at
 * (100, 0, 250). Screen rays, ground rectangles, culling and screen angles are all checked against
 * that pose. The static functions work on the shared `mainCamera`, which a system claims when it
 * is created or enabled. Frustum planes are separate state: they stay as last rebuilt, so culling
 * checks depend on when the rebuild was called.
 */
#include "worldmap/WorldCameraSystem.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/OrvelEngineObjectExtension.h"
#include "engine/Engine.h"
#include "worldmap/MapCameraFixture.h"

namespace {

using namespace MapCamera;
using Orvel::Vector2;
using Orvel::Vector3;

class WorldCameraSystemTest : public MapCameraTest {};

// The camera's axes for the pose: right (1, 0, 0), up (0, cos p, sin p),
// forward (0, -sin p, cos p); the viewport point of a world point from them.
Vector3 ViewportOf(Vector3 p) {
    // The expected values are worked out in double and cast to float at the end, which keeps
    // rounding errors of their own small.
    const double dx = p.x - kX, dy = p.y - kHeight, dz = p.z - kZ;
    const double s = std::sin(Rad(kPitchDeg)), c = std::cos(Rad(kPitchDeg));
    const double right = dx, up = dy * c + dz * s, depth = -dy * s + dz * c;
    // At a given depth half the view is depth * TanHalfFov() high, so the quotient runs from -1 to
    // 1 and maps to 0 to 1, with 0.5 at the centre. Behind the camera the depth is negative, and x
    // and y then mean nothing on the screen.
    return {static_cast<float>(0.5 + 0.5 * right / depth / (TanHalfFov() * Aspect())),
            static_cast<float>(0.5 + 0.5 * up / depth / TanHalfFov()), static_cast<float>(depth)};
}

Vector3 Forward() {
    return {0, static_cast<float>(-std::sin(Rad(kPitchDeg))),
            static_cast<float>(std::cos(Rad(kPitchDeg)))};
}

TEST_F(WorldCameraSystemTest, TheSystemTakesItsOwnCameraAtCreationAndWhenEnabledAgain) {
    EXPECT_EQ(WorldCameraSystem::mainCamera.Get(), camera);
    Orvel::GameObject* other = Orvel::GameObject::Create("OtherCamera");
    Orvel::Camera* otherCamera = other->AddComponent<Orvel::Camera>();
    WorldCameraSystem* otherSystem = other->AddComponent<WorldCameraSystem>();
    EXPECT_EQ(WorldCameraSystem::mainCamera.Get(), otherCamera);
    // Switching the first system off and on makes it claim `mainCamera` back from the second,
    // which took it when it was added.
    system->SetEnabled(false);
    system->SetEnabled(true);
    EXPECT_EQ(WorldCameraSystem::mainCamera.Get(), camera);
    otherSystem->SetEnabled(false);
    EXPECT_EQ(WorldCameraSystem::mainCamera.Get(), camera) << "disabling leaves it alone";
    // The reference follows the camera's lifetime: once the object is destroyed it reads as null
    // instead of dangling.
    Orvel::Object::DestroyImmediate(cameraObject);
    EXPECT_TRUE(WorldCameraSystem::mainCamera.IsNull());
}

TEST_F(WorldCameraSystemTest, ScreenPointsMeetTheHorizontalPlaneWhereThePoseSays) {
    // The bottom ray dips 45 + 30 degrees: it meets the ground 50 * tan 15 ahead.
    EXPECT_NEAR(WorldCameraSystem::transScreenPos2WorldPos(0, 0, 0).z,
                kZ + kHeight * std::tan(Rad(15)), 1e-3);
    const struct {
        float x, y, plane;
    } cases[] = {{0, 0, 0},     {1280, 648, 0}, {640, 360, 0}, {640, 360, 10},
                 {100, 700, 0}, {1280, 0, -20}, {320, 90, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " at " << c.plane);
        ExpectNear(WorldCameraSystem::transScreenPos2WorldPos(c.x, c.y, c.plane),
                   GroundUnder(c.x, c.y, c.plane));
        // Both arguments are read as screen coordinates and overwritten with the world x and z on
        // the plane at height 0, so each case needs fresh copies.
        float x = c.x, y = c.y;
        WorldCameraSystem::worldMapTransScreenPos2WorldPos(x, y);
        ExpectNear(Vector2{x, y}, Vector2{GroundUnder(c.x, c.y).x, GroundUnder(c.x, c.y).z});
    }
}

TEST_F(WorldCameraSystemTest, TheForwardAxisMeetsThePlaneAtTheHeightOverTheSine) {
    for (const float plane : {0.0f, 10.0f, -5.0f}) {
        // The ray drops sin(pitch) per unit of length. For plane 0 that gives 50 / sin 45 = 70.71,
        // for plane 10 it gives 40 / sin 45 = 56.57.
        const double length = (kHeight - plane) / std::sin(Rad(kPitchDeg));
        EXPECT_NEAR(WorldCameraSystem::GeForwardLength2HorizontalPlane(plane), length, 1e-3);
        // At 45 degrees the ray runs as far forward as it drops, so z is 200 + 50 - plane: 250 on
        // the ground and 240 at height 10.
        ExpectNear(WorldCameraSystem::GeForwardPosOnHorizontalPlane(plane),
                   {static_cast<float>(kX), plane, static_cast<float>(kZ + kHeight - plane)});
    }
}

TEST_F(WorldCameraSystemTest, TheCornerRectIsSymmetricAboutTheFocusAndRunsNearToFar) {
    for (const double scale : {0.9, 1.0, 0.5}) {
        SCOPED_TRACE(scale);
        const View expected = ExpectedView(scale);
        std::array<Vector2, 4> points{};
        const Orvel::Rect rect =
            system->GetCameraFrustumCornerRect(expected.focus, static_cast<float>(scale), points);
        ExpectNear(rect, expected.rect);
        for (size_t i = 0; i < 4; ++i) ExpectNear(points[i], expected.points[i]);
        EXPECT_NEAR(rect.x + rect.width / 2, kX, 1e-3) << "symmetric about the focus x";
    }
    // With 1.0 the far edge lies under the top of the screen: the ray 15
    // degrees below the horizon.
    std::array<Vector2, 4> points{};
    // The expected far edge is 200 + 50 / tan 15, about 386.6.
    const Orvel::Rect top = system->GetCameraFrustumCornerRect(ExpectedView(1).focus, 1, points);
    EXPECT_NEAR(top.yMax(), kZ + kHeight / std::tan(Rad(15)), 1e-2);
}

TEST_F(WorldCameraSystemTest, TheXZRectReachesTheTopAndRightPlanesFromTheFocus) {
    const Vector3 focus{100, 0, 250};
    // Along +z the top plane (15 degrees below the horizon through the
    // camera) is met where it reaches the ground; along +x the right plane
    // at the focus depth, 50 / sin 45 in front of the camera.
    const double alongZ = kZ + kHeight / std::tan(Rad(15)) - focus.z;
    // The focus is 70.71 deep, where half the view is about 72.6 wide. Along z the reach is 386.6
    // - 250 = 136.6.
    const double alongX = Aspect() * TanHalfFov() * kHeight / std::sin(Rad(kPitchDeg));
    for (const float scale : {1.0f, 0.5f}) {
        const Orvel::Rect rect = system->GetCameraFrustumCornerXZRect(focus, scale);
        // The reaches are scaled and mirrored about the focus. With scale 1 the rectangle starts
        // at x 100 - 72.6 = 27.4 and z 250 - 136.6 = 113.4, and measures about 145.2 by 273.2.
        ExpectNear(rect,
                   {static_cast<float>(focus.x - alongX * scale),
                    static_cast<float>(focus.z - alongZ * scale),
                    static_cast<float>(2 * alongX * scale), static_cast<float>(2 * alongZ * scale)},
                   2e-2f);
    }
}

TEST_F(WorldCameraSystemTest, AnOpenSideOfTheFrustumReachesTheLargestFloat) {
    // From a point above a camera looking straight down, the top and right
    // planes lie behind rays along +z and +x: those sides never close.
    Pose(kHeight, 90);
    const Orvel::Rect rect = system->GetCameraFrustumCornerXZRect({100, 80, 200}, 1);
    // At this magnitude neighbouring floats lie far more than 200 apart, so the subtraction rounds
    // to the negative maximum itself.
    EXPECT_EQ(rect.y, 200 - std::numeric_limits<float>::max());
    EXPECT_EQ(rect.x, 100 - std::numeric_limits<float>::max());
}

TEST_F(WorldCameraSystemTest, FrustumPlanesAreRebuiltAtMostOncePerFrame) {
    Orvel::Engine::RunFrame(0.1f);
    // This is a copy, so a later rebuild cannot change the values the comparisons below rely on.
    const std::array<Orvel::Plane, 6> first = system->RebuildCameraFrustumPlanes();
    // Near plane: normal forward, through the point 0.3 in front of the camera.
    ExpectNear(first[4].normal, Forward(), 1e-5f);
    const Vector3 nearPoint =
        Vector3{static_cast<float>(kX), static_cast<float>(kHeight), static_cast<float>(kZ)} +
        Forward() * 0.3f;
    EXPECT_NEAR(first[4].GetDistanceToPoint(nearPoint), 0, 1e-4);
    // The top plane passes through the camera and has the focus inside.
    EXPECT_NEAR(first[3].GetDistanceToPoint({100, 50, 200}), 0, 1e-3);
    // Positive distances are on the inner side. The focus is 70.71 along the axis and the top
    // plane opens 30 degrees from it, so the distance is about 35.4.
    EXPECT_GT(first[3].GetDistanceToPoint({100, 0, 250}), 0);

    // The camera rises within the same frame, so the rebuild that follows must hand back the old
    // planes unchanged, compared without a tolerance.
    Pose(kHeight + 30, kPitchDeg);
    const auto& again = system->RebuildCameraFrustumPlanes();
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(again[i].normal, first[i].normal);
        EXPECT_EQ(again[i].distance, first[i].distance);
    }
    Orvel::Engine::RunFrame(0.1f);
    const auto& next = system->RebuildCameraFrustumPlanes();
    EXPECT_NE(next[4].distance, first[4].distance) << "a new frame sees the moved camera";
}

TEST_F(WorldCameraSystemTest, SphereAndBoundsCullingUseThePlanesAsLastRebuilt) {
    const Vector3 cameraPos{100, 50, 200};
    // Before any rebuild there are no planes to be outside of.
    EXPECT_FALSE(system->SphereCulling(cameraPos - Forward() * 100, 1));
    system->RebuildCameraFrustumPlanes();
    // A centre on the axis 0.1 ahead lies 0.2 outside the near plane (0.3)
    // and inside the other five.
    const Vector3 close = cameraPos + Forward() * 0.1f;
    // A sphere is culled when its centre lies further outside a plane than its radius. For `close`
    // the gap is 0.2, so radius 0.18 is culled and 0.22 still touches the view.
    const struct {
        Vector3 centre;
        float radius;
        bool culled;
    } spheres[] = {{{100, 0, 250}, 1, false},
                   {close, 0.18f, true},
                   {close, 0.22f, false},
                   {{100, 50, 100}, 1, true},
                   {{100, -500, 250}, 1, true}};
    for (const auto& s : spheres)
        EXPECT_EQ(system->SphereCulling(s.centre, s.radius), s.culled)
            << s.centre.x << " " << s.centre.y << " " << s.centre.z << " r " << s.radius;
    // With extents (0, 0, e) a box reaches cos 45 * e towards the near plane.
    const struct {
        Vector3 centre, extents;
        bool culled;
    } boxes[] = {{{100, 0, 250}, {1, 1, 1}, false},
                 {close, {0, 0, 0.25f}, true},
                 {close, {0, 0, 0.3f}, false},
                 {close, {100, 0, 0}, true},
                 {{100, 50, 100}, {1, 1, 1}, true}};
    // For the same gap of 0.2, an extent of 0.25 reaches 0.25 * 0.707 = 0.177 and is culled, while
    // 0.3 reaches 0.212 and is kept. An x extent of 100 does not help, because the near plane's
    // normal has no x part.
    for (const auto& b : boxes)
        EXPECT_EQ(system->BoundsCulling(b.centre, b.extents), b.culled)
            << b.centre.z << " e " << b.extents.x << " " << b.extents.z;

    // Moving the camera does not move the planes until they are rebuilt.
    Pose(kHeight + 1000, kPitchDeg);
    // Planes rebuilt at the new height of 1050 would cull this point: it lies about 87 degrees
    // below the horizon, past the bottom ray at 75.
    EXPECT_FALSE(system->SphereCulling({100, 0, 250}, 1));
}

TEST_F(WorldCameraSystemTest, IsInSceneByOffsetYChecksDepthWidthAndTheHeightBand) {
    const Vector3 under90 = GroundUnder(640, 648);  // viewport y 0.9
    // The focus sits at viewport height 0.5, so the bands 0.6 to 1 and 0 to 0.4 both miss it. The
    // screen x values 1408 and -10 fall just outside the two sides. The last point projects to a
    // height of about 3.1, well inside its wide band, so the depth check alone can refuse it.
    const struct {
        Vector3 point;
        float minY, maxY;
        bool inside;
    } cases[] = {{{100, 0, 250}, 0, 1, true},          {{100, 0, 250}, 0.6f, 1, false},
                 {{100, 0, 250}, 0, 0.4f, false},      {under90, 0, 0.95f, true},
                 {under90, 0, 0.85f, false},           {GroundUnder(1280 * 1.1, 360), 0, 1, false},
                 {GroundUnder(-10, 360), 0, 1, false}, {{100, 0, 100}, -100, 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.z);
        EXPECT_EQ(WorldCameraSystem::isInSceneByOffsetY(c.point.x, c.point.z, c.minY, c.maxY),
                  c.inside);
    }
    EXPECT_LT(ViewportOf({100, 0, 100}).z, 0) << "that point lies behind the camera";
}

TEST_F(WorldCameraSystemTest, CalculateDistanceGivesTheScreenAngleAndTheDistanceRoundedUp) {
    // Fractions go up and whole distances stay: 3.5 gives 4, (0.75, -1) has length 1.25 and gives
    // 2, and (3, 4) gives exactly 5.
    const struct {
        float dx, dz;
        int32_t dis;
    } cases[] = {{3.5f, 0, 4}, {0, 2, 2}, {-1, 0, 1}, {0.75f, -1, 2}, {3, 4, 5}, {0, 0, 0}};
    const float fromX = 100, fromZ = 250;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
        float angle = -1;
        int32_t dis = -1;
        WorldCameraSystem::CalculateDistance(fromX + c.dx, fromZ + c.dz, fromX, fromZ, angle, dis);
        EXPECT_EQ(dis, c.dis);
        const double length = std::hypot(c.dx, c.dz);
        // The expected angle is taken from a point one unit away in the same direction. A zero
        // offset keeps a zero direction, which avoids dividing by zero and makes the angle
        // atan2(0, 0) = 0.
        const double ux = length > 0 ? c.dx / length : 0, uz = length > 0 ? c.dz / length : 0;
        const Vector3 v =
            ViewportOf({fromX + static_cast<float>(ux), 0, fromZ + static_cast<float>(uz)});
        // The start point is the focus, at viewport (0.5, 0.5), so subtracting 0.5 gives the
        // offset on the screen. Scaling by the pixel sizes matters, since a viewport unit is wider
        // than it is high and the raw angle would be skewed.
        EXPECT_NEAR(angle, std::atan2((v.y - 0.5) * kHeightPx, (v.x - 0.5) * kWidth), 1e-4);
    }
    float angle = 0;
    int32_t dis = 0;
    WorldCameraSystem::CalculateDistance(101, 250, 100, 250, angle, dis);
    EXPECT_NEAR(angle, 0, 1e-5) << "straight right on the screen";
    WorldCameraSystem::CalculateDistance(100, 251, 100, 250, angle, dis);
    EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-5) << "straight up on the screen";
}

TEST_F(WorldCameraSystemTest, ADistanceThatIsNoFiniteInt32IsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Besides NaN and infinity, 3e9 is finite but above the int32 maximum of 2147483647, and 1e30
    // squared no longer fits in a float.
    const struct {
        float x, z;
    } cases[] = {{nan, 0}, {0, inf}, {3e9f, 0}, {1e30f, 1e30f}, {-inf, nan}};
    for (const auto& c : cases) {
        float angle = 0;
        int32_t dis = 0;
        EXPECT_THROW(WorldCameraSystem::CalculateDistance(c.x, c.z, 0, 0, angle, dis),
                     std::invalid_argument)
            << c.x << ", " << c.z;
    }
}

TEST_F(WorldCameraSystemTest, PlacementSetsTheLocalPoseAndMarksTheTransformChanged) {
    Orvel::GameObject* rig = Orvel::GameObject::Create("Rig");
    // With the parent at x 1000, a placement written in world space would leave a local x of -999
    // instead of the 1 expected below.
    rig->transform()->SetLocalPosition({1000, 0, 0});
    cameraObject->transform()->SetParent(rig->transform(), false);
    // The flag is cleared first, so finding it set afterwards proves that the placement raised it.
    camera->transform()->SetHasChanged(false);
    WorldCameraSystem::worldMapSetCameraPos(1, 2, 3);
    EXPECT_EQ(camera->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_TRUE(camera->transform()->hasChanged());
    WorldCameraSystem::worldMapSetCameraRotation(30, 90, 0);
    ExpectNear(camera->transform()->localEulerAngles(), {30, 90, 0}, 1e-3f);
}

TEST_F(WorldCameraSystemTest, WithoutAMainCameraTheOperationsAreRefused) {
    WorldCameraSystem::mainCamera = nullptr;
    float x = 0, y = 0, angle = 0;
    int32_t dis = 0;
    EXPECT_THROW(WorldCameraSystem::transScreenPos2WorldPos(0, 0, 0), std::logic_error);
    EXPECT_THROW(WorldCameraSystem::worldMapTransScreenPos2WorldPos(x, y), std::logic_error);
    EXPECT_THROW(WorldCameraSystem::GeForwardLength2HorizontalPlane(0), std::logic_error);
    EXPECT_THROW(WorldCameraSystem::isInSceneByOffsetY(0, 0, 0, 1), std::logic_error);
    EXPECT_THROW(WorldCameraSystem::CalculateDistance(1, 1, 0, 0, angle, dis), std::logic_error);
    EXPECT_THROW(WorldCameraSystem::worldMapSetCameraPos(0, 0, 0), std::logic_error);
    // The instance method is refused as well, although its own camera still exists: it depends on
    // the shared `mainCamera`.
    EXPECT_THROW(system->RebuildCameraFrustumPlanes(), std::logic_error);
}

TEST_F(WorldCameraSystemTest, TheRayExtensionIsTheCameraRayWhateverTheTag) {
    for (const char* tag : {"Untagged", Orvel::Camera::kMainCameraTag}) {
        cameraObject->SetTag(tag);
        for (const Vector3 point :
             {Vector3{0, 0, 0}, Vector3{640, 360, 0}, Vector3{1280, 720, 5}}) {
            // Both rays are compared exactly, so the extension must give the very same result as
            // the camera, with the main camera tag and without it.
            const Orvel::Ray ext = OrvelEngineObjectExtension::ScreenPointToRayExt(*camera, point);
            const Orvel::Ray own = camera->ScreenPointToRay(point);
            EXPECT_EQ(ext.origin, own.origin);
            EXPECT_EQ(ext.direction, own.direction);
        }
    }
}

}  // namespace

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/Behaviour.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Orvel {
class Camera;
}

// The map camera's mathematics, for the world-map view and the scripts:
// screen points and the forward axis projected onto a horizontal plane, the
// view rectangle on the ground, frustum planes and culling tests, camera
// placement. It sits on the map camera's object; the static operations work
// on `mainCamera`, which the scripts may also set.
class WorldCameraSystem final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "WorldCameraSystem";

    // The camera of the last enabled WorldCameraSystem, or what a script set.
    static Orvel::Ref<Orvel::Camera> mainCamera;

    // The ground as seen through a camera, for the view manager. Empty when
    // the forward axis or one of the two corner rays does not meet the plane
    // y = 0 at a finite point in front of the camera.
    struct GroundView {
        Orvel::Vector3 focus;
        Orvel::Rect rect;
        std::array<Orvel::Vector2, 4> points;
    };
    static std::optional<GroundView> ComputeGroundView(const Orvel::Camera& camera,
                                                       float viewScale);

    // Below, a missing or destroyed `mainCamera` throws std::logic_error.

    // The point where the ray through screen point (x, y) meets the plane
    // y = xzPlaneHight.
    static Orvel::Vector3 transScreenPos2WorldPos(float x, float y, float xzPlaneHight);
    // The same on the ground: x becomes the point's x, y its z.
    static void worldMapTransScreenPos2WorldPos(float& x, float& y);
    // Distance along the camera's forward axis to the plane y = xzPlaneHight.
    static float GeForwardLength2HorizontalPlane(float xzPlaneHight);
    static Orvel::Vector3 GeForwardPosOnHorizontalPlane(float xzPlaneHight);

    // The view rectangle on the ground about the focus point centrePos, its
    // far edge under viewScale of the screen height; `points` gets the
    // visible ground trapezoid: near left, near right, far right, far left.
    Orvel::Rect GetCameraFrustumCornerRect(Orvel::Vector3 centrePos, float viewScale,
                                           std::array<Orvel::Vector2, 4>& points);
    // A rectangle about centrePos reaching scale times as far as the top and
    // right frustum planes along +z and +x.
    Orvel::Rect GetCameraFrustumCornerXZRect(Orvel::Vector3 centrePos, float scale);
    // Left, right, bottom, top, near, far, normals inward; rebuilt at most
    // once per frame.
    const std::array<Orvel::Plane, 6>& RebuildCameraFrustumPlanes();
    // True (culled) when the sphere or box lies wholly outside one of the
    // planes as last rebuilt.
    bool SphereCulling(Orvel::Vector3 centre, float radius) const;
    bool BoundsCulling(Orvel::Vector3 centre, Orvel::Vector3 extents) const;

    // Whether the ground point (x, 0, z) is in front of the camera, within
    // the screen's width and within minY..maxY of its height (viewport units).
    static bool isInSceneByOffsetY(float x, float z, float minY, float maxY);
    // The screen angle (radians) of the ground direction from (worldPosX,
    // worldPosZ) towards (x, z), and that distance rounded up. A distance that
    // is not a finite int32 throws std::invalid_argument.
    static void CalculateDistance(float x, float z, float worldPosX, float worldPosZ, float& angle,
                                  int32_t& dis);
    static void worldMapSetCameraPos(float x, float y, float z);
    // Local Euler angles in degrees.
    static void worldMapSetCameraRotation(float x, float y, float z);

    void Awake() override;
    void OnEnable() override;

private:
    void TakeOwnCamera();

    int32_t m_lastRebuildMainCameraFrustumPlanesFrame = -1;
    std::array<Orvel::Plane, 6> m_mainCameraFrustumPlanes{};
};

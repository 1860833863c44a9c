/*
 * Converts between screen, ground and view volume for the world map camera. Most operations go
 * through the static mainCamera, which the component sets from its own object on Awake and
 * OnEnable, and they throw when it is missing; ComputeGroundView takes its camera as an argument
 * and reports failure as an empty result. Ground points come from intersecting a ray with a
 * horizontal plane. The two culling tests read the stored frustum planes without refreshing them,
 * so RebuildCameraFrustumPlanes has to run earlier in the frame.
 */
#include "worldmap/WorldCameraSystem.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/OrvelEngineObjectExtension.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GeometryUtility.h"

using Orvel::Plane;
using Orvel::Ray;
using Orvel::Rect;
using Orvel::Vector2;
using Orvel::Vector3;

Orvel::Ref<Orvel::Camera> WorldCameraSystem::mainCamera;

namespace {

constexpr Vector3 kDown{0, -1, 0};

// Looks the reference up on each call, since scripts may replace the camera or it may be
// destroyed; callers should not keep the result across frames.
const Orvel::Camera& MainCamera() {
    const Orvel::Camera* camera = WorldCameraSystem::mainCamera.Get();
    if (!camera) throw std::logic_error("WorldCameraSystem.mainCamera is not set or was destroyed");
    return *camera;
}

bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const WorldCameraSystem::GroundView& view) {
    const Rect& r = view.rect;
    bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                  std::isfinite(r.height);
    for (const Vector2 p : view.points) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    return finite;
}

// Distance along the line from origin in direction to the plane y = h; not
// finite when the line runs parallel to it.
float DistanceToHorizontalPlane(Vector3 origin, Vector3 direction, float h) {
    // The dot product with down is -direction.y. From height 10 with direction.y -0.5 to h = 0
    // this gives 10 / 0.5 = 20. A plane behind the origin gives a negative distance.
    return (origin.y - h) / Vector3::Dot(direction, kDown);
}

// Where the line meets the plane y = h in front of its origin, if it does.
std::optional<Vector3> HitInFront(Vector3 origin, Vector3 direction, float h) {
    const float t = DistanceToHorizontalPlane(origin, direction, h);
    if (!std::isfinite(t) || t < 0) return std::nullopt;
    const Vector3 point = origin + direction * t;
    // A nearly parallel ray can have a finite distance and still overflow here.
    if (!IsFinite(point)) return std::nullopt;
    return point;
}

Ray ScreenRay(const Orvel::Camera& camera, float x, float y) {
    return OrvelEngineObjectExtension::ScreenPointToRayExt(camera, {x, y, 0});
}

// Unlike HitInFront this does not check the distance: a plane behind the camera gives a point
// behind it, and a parallel ray gives a point that is not finite.
Vector3 ScreenPosOnPlane(const Orvel::Camera& camera, float x, float y, float h) {
    const Ray ray = ScreenRay(camera, x, y);
    return ray.origin + ray.direction * DistanceToHorizontalPlane(ray.origin, ray.direction, h);
}

// The far corner of the view lies under the right screen edge at the
// fraction viewScale of the screen height, so the far edge stays below the
// horizon-side top of the screen.
Vector2 FarCornerScreenPoint(float viewScale) {
    return {static_cast<float>(Orvel::Screen::width()),
            static_cast<float>(Orvel::Screen::height()) * viewScale};
}

// The rectangle keeps the far edge's half width on both sides of the focus;
// near and far z as found, without reordering.
Rect CornerRect(Vector3 focus, Vector3 nearLeft, Vector3 farRight, std::array<Vector2, 4>& points) {
    // With the focus at x = 50 and the far right corner at x = 80, xMin is 20 and the width 60. A
    // near left corner at x = 35 is mirrored to 65. The points run near left, near right, far
    // right, far left.
    const float xMin = focus.x - (farRight.x - focus.x);
    const float xMax = farRight.x;
    points[0] = {nearLeft.x, nearLeft.z};
    points[1] = {2 * focus.x - nearLeft.x, nearLeft.z};
    points[2] = {farRight.x, farRight.z};
    points[3] = {2 * focus.x - farRight.x, farRight.z};
    return {xMin, nearLeft.z, xMax - xMin, farRight.z - nearLeft.z};
}

// Distance along the ray to the plane when it lies in front, else the
// largest float: that side of the frustum never closes.
float DistanceInFront(const Plane& plane, const Ray& ray) {
    float enter = 0;
    if (plane.Raycast(ray, enter) && enter > 0) return enter;
    return std::numeric_limits<float>::max();
}

}  // namespace

// Succeeds only if the view axis and both corner rays meet the ground in front of the camera, so a
// camera tilted up to the horizon gives no view.
std::optional<WorldCameraSystem::GroundView> WorldCameraSystem::ComputeGroundView(
    const Orvel::Camera& camera, float viewScale) {
    const Orvel::Transform* transform = camera.transform();
    const auto focus =
        HitInFront(transform->position(), transform->TransformDirection({0, 0, 1}), 0);
    if (!focus) return std::nullopt;
    const Ray nearRay = ScreenRay(camera, 0, 0);
    const auto nearLeft = HitInFront(nearRay.origin, nearRay.direction, 0);
    const Vector2 far = FarCornerScreenPoint(viewScale);
    const Ray farRay = ScreenRay(camera, far.x, far.y);
    const auto farRight = HitInFront(farRay.origin, farRay.direction, 0);
    if (!nearLeft || !farRight) return std::nullopt;
    GroundView view{.focus = *focus, .rect = {}, .points = {}};
    view.rect = CornerRect(*focus, *nearLeft, *farRight, view.points);
    // Finite corners far apart can still overflow what is derived from them.
    if (!IsFinite(view)) return std::nullopt;
    return view;
}

Vector3 WorldCameraSystem::transScreenPos2WorldPos(float x, float y, float xzPlaneHight) {
    return ScreenPosOnPlane(MainCamera(), x, y, xzPlaneHight);
}

// The parameters change meaning: they come in as screen x and y and go out as world x and z.
void WorldCameraSystem::worldMapTransScreenPos2WorldPos(float& x, float& y) {
    const Vector3 point = transScreenPos2WorldPos(x, y, 0);
    x = point.x;
    y = point.z;
}

// The result is signed and unchecked: negative when the plane lies behind the camera, not finite
// when the view is level.
float WorldCameraSystem::GeForwardLength2HorizontalPlane(float xzPlaneHight) {
    const Orvel::Transform* transform = MainCamera().transform();
    return DistanceToHorizontalPlane(transform->position(),
                                     transform->TransformDirection({0, 0, 1}), xzPlaneHight);
}

Vector3 WorldCameraSystem::GeForwardPosOnHorizontalPlane(float xzPlaneHight) {
    const Orvel::Transform* transform = MainCamera().transform();
    const float length = GeForwardLength2HorizontalPlane(xzPlaneHight);
    return transform->position() + transform->TransformDirection({0, 0, 1}) * length;
}

// Takes the centre from the caller and does not check the corners, so it relies on both corner
// rays reaching the ground in front.
Rect WorldCameraSystem::GetCameraFrustumCornerRect(Vector3 centrePos, float viewScale,
                                                   std::array<Vector2, 4>& points) {
    const Vector3 nearLeft = transScreenPos2WorldPos(0, 0, 0);
    const Vector2 far = FarCornerScreenPoint(viewScale);
    const Vector3 farRight = transScreenPos2WorldPos(far.x, far.y, 0);
    return CornerRect(centrePos, nearLeft, farRight, points);
}

Rect WorldCameraSystem::GetCameraFrustumCornerXZRect(Vector3 centrePos, float scale) {
    const std::array<Plane, 6>& planes = RebuildCameraFrustumPlanes();
    // Only the +z and +x sides are measured, and the opposite sides mirror them. From centre (10,
    // 20) with distances 40 in x and 30 in z at scale 1, the rectangle starts at (-30, -10) and
    // measures 80 by 60.
    const float alongZ = DistanceInFront(planes[3], Ray(centrePos, {0, 0, 1})) * scale;
    const float alongX = DistanceInFront(planes[1], Ray(centrePos, {1, 0, 0})) * scale;
    const float xMin = centrePos.x - alongX;
    const float zMin = centrePos.z - alongZ;
    return {xMin, zMin, (centrePos.x + alongX) - xMin, (centrePos.z + alongZ) - zMin};
}

const std::array<Plane, 6>& WorldCameraSystem::RebuildCameraFrustumPlanes() {
    const int32_t frame = Orvel::Time::frameCount();
    // The planes are computed at most once per frame, so a camera move after the first call in a
    // frame shows only in the next one.
    if (frame == m_lastRebuildMainCameraFrustumPlanesFrame) return m_mainCameraFrustumPlanes;
    Orvel::GeometryUtility::CalculateFrustumPlanes(MainCamera(), m_mainCameraFrustumPlanes);
    m_lastRebuildMainCameraFrustumPlanesFrame = frame;
    return m_mainCameraFrustumPlanes;
}

bool WorldCameraSystem::SphereCulling(Vector3 centre, float radius) const {
    for (const Plane& plane : m_mainCameraFrustumPlanes)
        if (Vector3::Dot(plane.normal, centre) + plane.distance < -radius) return true;
    return false;
}

bool WorldCameraSystem::BoundsCulling(Vector3 centre, Vector3 extents) const {
    for (const Plane& plane : m_mainCameraFrustumPlanes) {
        const Vector3 n = plane.normal;
        // The box's half size along the plane normal: normal (0.6, 0, 0.8) and extents (5, 1, 10)
        // give 3 + 0 + 8 = 11. A box that only touches the plane from outside is culled, unlike a
        // sphere.
        const float reach =
            std::abs(n.x) * extents.x + std::abs(n.y) * extents.y + std::abs(n.z) * extents.z;
        if (Vector3::Dot(n, centre) + plane.distance <= -reach) return true;
    }
    return false;
}

bool WorldCameraSystem::isInSceneByOffsetY(float x, float z, float minY, float maxY) {
    const Vector3 v = MainCamera().WorldToViewportPoint({x, 0, z});
    // The depth test comes in because a point behind the camera can still project into the 0 to 1
    // range.
    return v.z >= 0 && v.x >= 0 && v.x <= 1 && v.y >= minY && v.y <= maxY;
}

void WorldCameraSystem::CalculateDistance(float x, float z, float worldPosX, float worldPosZ,
                                          float& angle, int32_t& dis) {
    const Orvel::Camera& camera = MainCamera();
    const Vector3 d{x - worldPosX, 0, z - worldPosZ};
    // Rounded up, so 10.2 becomes 11. In double the int32 limit is exact; as a float it would
    // round up to 2147483648 and let that value through.
    const double length = std::ceil(static_cast<double>(d.magnitude()));
    // The cast below is defined only for finite values within int32.
    if (!std::isfinite(length) || length > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument(
            "WorldCameraSystem.CalculateDistance: the distance is not a finite int32");
    // Projects a point one unit from the world position towards the target, so a distant target
    // does not have to be projected itself.
    const Vector3 u = d.normalized();
    const Vector3 v = camera.WorldToViewportPoint({worldPosX + u.x, u.y, worldPosZ + u.z});
    // The offset from the screen centre is scaled to pixels, otherwise the aspect ratio would bend
    // the angle. On a 1920 by 1080 screen, viewport (0.6, 0.6) gives atan2(108, 192), about 0.51
    // radians rather than 0.79.
    angle = std::atan2((v.y - 0.5f) * static_cast<float>(Orvel::Screen::height()),
                       (v.x - 0.5f) * static_cast<float>(Orvel::Screen::width()));
    dis = static_cast<int32_t>(length);
}

// Sets the local position, which equals the world position only while no parent transform shifts
// it.
void WorldCameraSystem::worldMapSetCameraPos(float x, float y, float z) {
    const Orvel::Camera& camera = MainCamera();
    camera.transform()->SetLocalPosition({x, y, z});
}

void WorldCameraSystem::worldMapSetCameraRotation(float x, float y, float z) {
    const Orvel::Camera& camera = MainCamera();
    camera.transform()->SetLocalEulerAngles({x, y, z});
}

void WorldCameraSystem::Awake() {
    TakeOwnCamera();
}

// Taking the camera again here lets a re-enabled component replace whatever mainCamera was set to
// in the meantime.
void WorldCameraSystem::OnEnable() {
    TakeOwnCamera();
}

void WorldCameraSystem::TakeOwnCamera() {
    mainCamera = gameObject()->GetComponent<Orvel::Camera>();
    // A fresh array has never been computed, whatever frame this is.
    m_mainCameraFrustumPlanes = {};
    m_lastRebuildMainCameraFrustumPlanesFrame = -1;
}

/*
 * Converts points between world, screen, viewport and UI rectangles, and measures rectangles and
 * bounds. The world-to-rectangle conversions run in two steps: one camera projects the world point
 * to the screen, then that screen point is read back on the rectangle's plane through the camera
 * that views the canvas. Small helpers settle missing arguments, so a null camera becomes the main
 * camera, the CameraUI camera or the overlay's nullptr, depending on the function. No state is
 * kept between calls; the scene's cameras and event system are looked up anew.
 */
#include "core/toolbox/ConversionUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/OrvelEngineObjectExtension.h"
#include "engine/GameObject.h"
#include "engine/Matrix4x4.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/camera/CameraUI.h"
#include "ui/camera/RectTransformUtilityEx.h"

using Orvel::Bounds;
using Orvel::Camera;
using Orvel::Ray;
using Orvel::Rect;
using Orvel::RectTransform;
using Orvel::RectTransformUtility;
using Orvel::Transform;
using Orvel::Vector2;
using Orvel::Vector3;
using Ext = OrvelEngineObjectExtension;

namespace {

// Turns a pointer into a reference or throws with the function and the argument named. The
// reference owns nothing and is good only while the object lives.
template <class T>
T& Required(T* object, const char* member, const char* argument) {
    if (Orvel::IsNull(object))
        throw std::invalid_argument(std::string(member) + ": " + argument +
                                    " is null or destroyed");
    return *object;
}

const Camera& MainCamera(const char* member) {
    const Camera* main = Camera::main();
    if (!main) throw std::runtime_error(std::string(member) + ": there is no main camera");
    return *main;
}

const Camera& OrMainCamera(const Camera* camera, const char* member) {
    return Orvel::IsNull(camera) ? MainCamera(member) : *camera;
}

// The given camera, else the camera of the UI camera component, which may
// itself be missing (then the overlay's null camera for rectangle work).
const Camera* OrUiCamera(const Camera* camera, const char* member) {
    if (!Orvel::IsNull(camera)) return camera;
    CameraUI* ui = CameraUI::Instance.Get();
    // Only a missing component throws. A component without a camera returns null, which LocalPoint
    // takes as an overlay and RayUnder refuses.
    if (!ui) throw std::runtime_error(std::string(member) + ": there is no UI camera (CameraUI)");
    return ui->Camera.Get();
}

// A destroyed camera may still be a non-null pointer; this makes it a real nullptr, which the
// rectangle utility reads as an overlay canvas.
const Camera* OrOverlay(const Camera* camera) {
    return Orvel::IsNull(camera) ? nullptr : camera;
}

Vector2 Flat(Vector3 v) {
    return {v.x, v.y};
}

// The utility's success flag is not passed on, so callers get a point in every case;
// ScreenPoint2LocalPointInRectangle is the form that reports it.
Vector2 LocalPoint(const RectTransform& rect, Vector2 screen, const Camera* camera) {
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(&rect, screen, camera, local);
    return local;
}

// The largest finite float at both ends, so that the first point sets both.
struct Extent {
    static constexpr float kFar = std::numeric_limits<float>::max();
    Vector3 min{kFar, kFar, kFar};
    Vector3 max{-kFar, -kFar, -kFar};

    // Widens each axis on its own: (1, 5, 0) then (3, 2, 0) gives min (1, 2, 0) and max (3, 5, 0),
    // neither of them a point that was added. The argument order matters for NaN, which compares
    // false and so leaves the old bound.
    void Add(Vector3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// The world corners 0 (bottom-left) and 2 (top-right) as a rect in x and y.
Rect WorldRect(const RectTransform& rect) {
    Vector3 c[4];
    rect.GetWorldCorners(c);
    // Corners (1, 1) and (4, 3) give x 1, y 1, width 3, height 2. Two corners describe the
    // rectangle fully only while its sides run along world x and y.
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// The world camera's ray through the screen point of the UI element.
Ray RayUnder(const Transform& target, const Camera* uiCamera, const Camera& worldCamera,
             const char* member) {
    const Camera* ui = OrUiCamera(uiCamera, member);
    if (!ui) throw std::runtime_error(std::string(member) + ": the UI camera has no camera");
    const Vector3 screen = Ext::WorldToScreenPointExt(*ui, target.position());
    // Only the pixel is carried over: the z of the first projection is a depth from the UI camera
    // and means nothing to the world camera.
    return Ext::ScreenPointToRayExt(worldCamera, {screen.x, screen.y, 0});
}

}  // namespace

namespace Utils {

bool ScreenPoint2LocalPointInRectangle(const RectTransform* rectTransform, const Camera* camera,
                                       float screenX, float screenY, float& localX, float& localY) {
    localX = localY = 0;
    if (Orvel::IsNull(rectTransform)) return false;
    Vector2 local;
    const bool ok = RectTransformUtility::ScreenPointToLocalPointInRectangle(
        rectTransform, {screenX, screenY}, OrOverlay(camera), local);
    localX = local.x;
    localY = local.y;
    return ok;
}

bool ScreenPoint2WorldPointInRectangle(const RectTransform* rectTransform, const Camera* camera,
                                       float screenX, float screenY, float& worldX, float& worldY) {
    worldX = worldY = 0;
    if (Orvel::IsNull(rectTransform)) return false;
    Vector3 world;
    const bool ok = RectTransformUtility::ScreenPointToWorldPointInRectangle(
        rectTransform, {screenX, screenY}, OrOverlay(camera), world);
    worldX = world.x;
    worldY = world.y;
    return ok;
}

Vector2 ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPosition,
                                           const Camera* uiCamera) {
    constexpr const char* kMember = "ScreenPointToLocalPointInRectangle";
    const RectTransform& r = Required(rect, kMember, "rect");
    // Null means the CameraUI camera here, where ScreenPoint2LocalPointInRectangle takes null as
    // an overlay.
    return LocalPoint(r, screenPosition, OrUiCamera(uiCamera, kMember));
}

Vector2 ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector3 screenPosition,
                                           const Camera* uiCamera) {
    return ScreenPointToLocalPointInRectangle(rect, Flat(screenPosition), uiCamera);
}

void WorldPointToLocalPointInRectangle(const RectTransform* rect, float worldPositionX,
                                       float worldPositionZ, const Camera* rectCamera,
                                       float& localX, float& localY) {
    constexpr const char* kMember = "WorldPointToLocalPointInRectangle";
    const RectTransform& r = Required(rect, kMember, "rect");
    // The point lies on the world plane y = 0 and is projected by the main camera; rectCamera
    // serves just the second step.
    const Vector3 screen =
        Ext::WorldToScreenPointExt(MainCamera(kMember), {worldPositionX, 0, worldPositionZ});
    const Vector2 local = LocalPoint(r, Flat(screen), OrOverlay(rectCamera));
    localX = local.x;
    localY = local.y;
}

Vector2 WorldPointToLocalPointInRectangle(const RectTransform* rect, Vector3 worldPosition,
                                          const Camera* worldCamera, const Camera* rectCamera) {
    constexpr const char* kMember = "WorldPointToLocalPointInRectangle";
    const RectTransform& r = Required(rect, kMember, "rect");
    const Camera& world = Required(worldCamera, kMember, "worldCamera");
    const Vector3 screen = Ext::WorldToScreenPointExt(world, worldPosition);
    return LocalPoint(r, Flat(screen), OrOverlay(rectCamera));
}

Vector2 WorldPointToLocalPointInRectangle(const RectTransform* rect, Vector3 worldPosition,
                                          const Camera* uiCamera) {
    constexpr const char* kMember = "WorldPointToLocalPointInRectangle";
    const RectTransform& r = Required(rect, kMember, "rect");
    const Vector3 screen = Ext::WorldToScreenPointExt(MainCamera(kMember), worldPosition);
    return LocalPoint(r, Flat(screen), OrUiCamera(uiCamera, kMember));
}

// Answers the point on the rectangle's plane that covers the same screen pixel as worldPosition.
// It is in world space and may lie outside the rectangle's edges.
Vector3 WorldPointToWorldPointInRectangle(const RectTransform* rect, Vector3 worldPosition,
                                          const Camera* worldCamera, const Camera* rectCamera) {
    constexpr const char* kMember = "WorldPointToWorldPointInRectangle";
    const RectTransform& r = Required(rect, kMember, "rect");
    const Camera& world = Required(worldCamera, kMember, "worldCamera");
    const Vector3 screen = Ext::WorldToScreenPointExt(world, worldPosition);
    Vector3 onPlane;
    RectTransformUtility::ScreenPointToWorldPointInRectangle(&r, Flat(screen),
                                                             OrOverlay(rectCamera), onPlane);
    return onPlane;
}

void GetScreenPosition(const RectTransform* rectTransform, const Camera* camera, float& x,
                       float& y) {
    x = y = 0;
    if (Orvel::IsNull(rectTransform)) return;
    const Camera& cam = OrMainCamera(camera, "GetScreenPosition");
    const Vector3 screen = Ext::WorldToScreenPointExt(cam, rectTransform->position());
    x = screen.x;
    y = screen.y;
}

void ScreenPoint2ViewPoint(const Camera* camera, float x, float y, float z, float& vx, float& vy,
                           float& vz) {
    vx = vy = vz = 0;
    if (Orvel::IsNull(camera)) return;
    const Vector3 v = camera->ScreenToViewportPoint({x, y, z});
    vx = v.x;
    vy = v.y;
    vz = v.z;
}

// Moves an anchored position from the anchors' midpoint to the parent's pivot. With pivot (0.5,
// 0.5), size (200, 100), anchors (0, 0) and (0, 1) and anchoredPos (10, 0), mid is (0, 0.5), so x
// = 10 + 200 * -0.5 = -90 and y = 0 + 100 * 0 = 0.
Vector3 AnchorePos2LocalPos(Vector2 parentPivot, Vector2 parentRectSize, Vector2 anchoredPos,
                            Vector2 anchoreMin, Vector2 anchoreMax) {
    const Vector2 mid = (anchoreMin + anchoreMax) / 2.0f;
    return {anchoredPos.x + parentRectSize.x * (mid.x - parentPivot.x),
            anchoredPos.y + parentRectSize.y * (mid.y - parentPivot.y), 0};
}

bool RectangleContainsScreenPoint(const RectTransform* rectTransform, Vector2 pointerPosition,
                                  const Camera* eventCamera, Vector2 raycastPadding) {
    const RectTransform& r =
        Required(rectTransform, "RectangleContainsScreenPoint", "rectTransform");
    return RectTransformUtility::RectangleContainsScreenPoint(
        &r, pointerPosition, OrOverlay(eventCamera),
        Orvel::Vector4{raycastPadding.x, raycastPadding.y, 0, 0});
}

Vector3 UIPointToWorldPoint(const Transform* target, float worldY, const Camera* uiCamera,
                            const Camera* worldCamera) {
    constexpr const char* kMember = "UIPointToWorldPoint";
    const Transform& t = Required(target, kMember, "target");
    const Camera& world = OrMainCamera(worldCamera, kMember);
    const Ray ray = RayUnder(t, uiCamera, world, kMember);
    const Vector3 p = world.transform()->position();
    // A level ray never crosses the plane at worldY; the camera's position is the answer instead
    // of a division by zero.
    if (ray.direction.y == 0) return p;
    // How many direction lengths lead to the plane: from y 10 to worldY 0 with direction.y -0.5 it
    // is 20. A ray that climbs away from the plane gives a negative number and a point behind the
    // camera.
    const float along = (worldY - p.y) / ray.direction.y;
    return p + ray.direction * along;
}

// The distance runs along the ray from the camera, not along its forward axis, so with a
// perspective camera a point near the screen's edge is less deep than one at its centre for the
// same value.
Vector3 UIPointToWorldPointViaDistance(const Transform* target, float distance,
                                       const Camera* uiCamera, const Camera* worldCamera) {
    constexpr const char* kMember = "UIPointToWorldPointViaDistance";
    const Transform& t = Required(target, kMember, "target");
    const Camera& world = OrMainCamera(worldCamera, kMember);
    const Ray ray = RayUnder(t, uiCamera, world, kMember);
    const Vector3 p = world.transform()->position();
    if (ray.direction.z == 0) return p;
    return p + ray.direction * distance;
}

Vector3 ScenePosPos2WorldPos(float x, float y, float xzPlaneHight, const Camera* camera) {
    const Camera& cam = OrMainCamera(camera, "ScenePosPos2WorldPos");
    const Ray ray = Ext::ScreenPointToRayExt(cam, {x, y, 0});
    // No guard: a ray along the plane divides by zero, as callers expect.
    const float along = (ray.origin.y - xzPlaneHight) / Vector3::Dot(ray.direction, {0, -1, 0});
    return ray.origin + ray.direction * along;
}

void GetCameraSize(const Camera* camera, float deep, float& width, float& height) {
    const Camera& cam = Required(camera, "GetCameraSize", "camera");
    const Vector3 forward = cam.transform()->rotation() * Vector3::forward();
    auto at = [&](float vx, float vy) {
        const Ray ray = cam.ViewportPointToRay({vx, vy, 0});
        // The dot product turns a depth along forward into a length along the slanted ray: for
        // deep 10 and a dot of 0.8 the ray runs 12.5. Without it the corners would not lie at the
        // same depth.
        return ray.origin + ray.direction * (deep / Vector3::Dot(forward, ray.direction));
    };
    const Vector3 origin = at(0, 0);
    width = Vector3::Distance(origin, at(1, 0));
    height = Vector3::Distance(origin, at(0, 1));
}

void Rotate(Vector3 sourceDir, Vector3 rotateEuler, const Lua::Table& tab) {
    const Vector3 turned = Orvel::Quaternion::Euler(rotateEuler) * sourceDir;
    tab.Set("x", turned.x);
    tab.Set("y", turned.y);
    tab.Set("z", turned.z);
}

std::vector<Vector3> GetWorldCorners(const RectTransform* rectTransform) {
    const RectTransform& r = Required(rectTransform, "GetWorldCorners", "rectTransform");
    std::vector<Vector3> corners(4);
    r.GetWorldCorners(corners.data());
    return corners;
}

void SetRectSizeAndPos(RectTransform* rectTransform, Vector3 worldCorners2, Vector3 worldCorner0) {
    RectTransform& r = Required(rectTransform, "SetRectSizeAndPos", "rectTransform");
    // The rectangle keeps what it is given: a corner that is no point would
    // leave it unusable.
    for (const Vector3& corner : {worldCorners2, worldCorner0})
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y) || !std::isfinite(corner.z))
            throw std::invalid_argument("SetRectSizeAndPos: a corner is not finite");
    // Both corners are converted with one matrix taken before any change, as resizing and moving
    // alter the transform.
    const Orvel::Matrix4x4 toLocal = r.worldToLocalMatrix();
    const Vector3 a = toLocal.MultiplyPoint3x4(worldCorners2);
    const Vector3 b = toLocal.MultiplyPoint3x4(worldCorner0);
    // Measured in local space, the sizes leave out the rectangle's scale and rotation: corners 8
    // apart along its x axis at world scale 2 give a width of 4.
    r.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, a.x - b.x);
    r.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, a.y - b.y);
    // The midpoint becomes the transform's position, which centres the rectangle on the corners
    // when its pivot is in the middle.
    r.SetPosition((worldCorners2 + worldCorner0) / 2.0f);
}

Rect GetIntersectRect(const RectTransform* rectTransformA, const RectTransform* rectTransformB,
                      const Camera* camera) {
    constexpr const char* kMember = "GetIntersectRect";
    const RectTransform& a = Required(rectTransformA, kMember, "rectTransformA");
    const RectTransform& b = Required(rectTransformB, kMember, "rectTransformB");
    const Camera* cam = OrOverlay(camera);
    Vector3 ca[4], cb[4];
    a.GetWorldCorners(ca);
    b.GetWorldCorners(cb);
    const Vector2 a0 = RectTransformUtility::WorldToScreenPoint(cam, ca[0]);
    const Vector2 a2 = RectTransformUtility::WorldToScreenPoint(cam, ca[2]);
    const Vector2 b0 = RectTransformUtility::WorldToScreenPoint(cam, cb[0]);
    const Vector2 b2 = RectTransformUtility::WorldToScreenPoint(cam, cb[2]);
    // The overlap runs from the larger of the lower bounds to the smaller of the upper: (0, 0) to
    // (10, 10) and (6, 4) to (20, 8) give x 6, y 4, width 4, height 4.
    const float xMin = std::max(a0.x, b0.x), yMin = std::max(a0.y, b0.y);
    const float xMax = std::min(a2.x, b2.x), yMax = std::min(a2.y, b2.y);
    // Rectangles that merely share an edge have an extent of 0 and count as apart.
    if (xMax - xMin > 0 && yMax - yMin > 0) return {xMin, yMin, xMax - xMin, yMax - yMin};
    return {};
}

bool AreRectsIntersecting(const RectTransform* rect1, const RectTransform* rect2) {
    constexpr const char* kMember = "AreRectsIntersecting";
    const RectTransform& a = Required(rect1, kMember, "rect1");
    const RectTransform& b = Required(rect2, kMember, "rect2");
    // Compared in world x and y without a camera, where GetIntersectRect works on the screen.
    // World z plays no part, so rectangles at different depths can overlap.
    return WorldRect(a).Overlaps(WorldRect(b));
}

Bounds CalcRelativeImageBounds(const Transform* target, const Transform* worldRoot,
                               bool includeInactive) {
    if (Orvel::IsNull(target) || !dynamic_cast<const RectTransform*>(target)) return {};
    const std::vector<Orvel::Image*> images =
        target->gameObject()->GetComponentsInChildren<Orvel::Image>(includeInactive);
    if (images.empty()) return {};
    const Orvel::Matrix4x4 toLocal =
        Required(worldRoot, "CalcRelativeImageBounds", "worldRoot").worldToLocalMatrix();
    Extent extent;
    for (const Orvel::Image* image : images) {
        Vector3 corners[4];
        image->rectTransform()->GetWorldCorners(corners);
        // All four corners count, since a rectangle turned relative to worldRoot can have its
        // extremes at any of them.
        for (const Vector3& corner : corners) extent.Add(toLocal.MultiplyPoint3x4(corner));
    }
    // Starts as a point at the minimum and grows to the maximum; growing default bounds instead
    // would pull the origin in. Min (1, 2, 0) and max (3, 6, 0) end as centre (2, 4, 0).
    Bounds bounds(extent.min, Vector3::zero());
    bounds.Encapsulate(extent.max);
    return bounds;
}

Bounds CalculateRelativeRectTransformBounds(const Transform* rectTransform, const Transform* child,
                                            bool recursive) {
    return RectTransformUtilityEx::CalculateRelativeRectTransformBounds(rectTransform, child,
                                                                        recursive);
}

bool IsPointerOverUIObject(float x, float y) {
    Orvel::EventSystem* system = Orvel::EventSystem::current();
    if (!system) return false;
    Orvel::PointerEventData data(system);
    data.SetPosition({x, y});
    std::vector<Orvel::RaycastResult> results;
    system->RaycastAll(data, results);
    // Any hit from the event system's raycasters counts, with no check on what kind of object it
    // is.
    return !results.empty();
}

Orvel::GameObject* GetPointClickHandlerGo(Orvel::GameObject* go) {
    // A missing object throws, so it cannot be mistaken for an object without a click handler.
    Orvel::GameObject& object = Required(go, "GetPointClickHandlerGo", "go");
    return Orvel::ExecuteEvents::GetEventHandler<Orvel::IPointerClickHandler>(&object);
}

bool CanHandlePointClickEvent(const Orvel::GameObject* go) {
    const Orvel::GameObject& object = Required(go, "CanHandlePointClickEvent", "go");
    return Orvel::ExecuteEvents::CanHandleEvent<Orvel::IPointerClickHandler>(&object);
}

}  // namespace Utils

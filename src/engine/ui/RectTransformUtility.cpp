/*
 * Maps screen points onto the plane of a RectTransform and tests them against its rect. The calls
 * build on one another: the containment test needs the local point, which comes from the world
 * point, which comes from a ray cast at the rect's plane. A null rect or a missed plane passes up
 * through them as false, with the output point zeroed.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {
// How far in front of an overlay canvas the ray without a camera starts.
constexpr float kOverlayRayStart = 100;
}  // namespace

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 screenPoint) {
    if (cam) return cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    // A rect in the plane z = 0 is met at distance 100; one placed at z below -100 lies behind the
    // start and is missed.
    return Ray({screenPoint.x, screenPoint.y, -kOverlayRayStart}, Vector3::forward());
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect,
                                                              Vector2 screenPoint,
                                                              const Camera* cam,
                                                              Vector3& worldPoint) {
    worldPoint = Vector3::zero();
    if (!rect) return false;
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The plane passes through the rect's pivot and turns with its rotation, so a tilted rect is
    // hit on its own surface.
    const Plane plane(rect->rotation() * -Vector3::forward(), rect->position());
    float distance = 0;
    if (!plane.Raycast(ray, distance)) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect,
                                                              Vector2 screenPoint,
                                                              const Camera* cam,
                                                              Vector2& localPoint) {
    localPoint = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect,
                                                        Vector2 screenPoint, const Camera* cam) {
    return RectangleContainsScreenPoint(rect, screenPoint, cam, Vector4{});
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect,
                                                        Vector2 screenPoint, const Camera* cam,
                                                        Vector4 offset) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    const Rect r = rect->rect();
    // The origin moves by the left padding, so the width loses both sides: a rect from 0 to 100
    // with left 10 and right 20 starts at 10 and is 70 wide, ending at 80.
    const Rect padded{r.x + offset.x, r.y + offset.y, r.width - offset.x - offset.z,
                      r.height - offset.y - offset.w};
    return padded.Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
    if (!cam) return {worldPoint.x, worldPoint.y};
    const Vector3 screen = cam->WorldToScreenPoint(worldPoint);
    return {screen.x, screen.y};
}

}  // namespace Orvel

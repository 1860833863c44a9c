/*
 * Wraps three camera conversions so that screen points of the main camera are expressed in a
 * scaled unit. Results are divided by the factor and inputs multiplied by it, which keeps the
 * directions consistent: with factor 2, x = 200 is reported as 100, and 100 passed back is used as
 * 200.
 */
#include "core/OrvelEngineObjectExtension.h"

#include "engine/render/Camera.h"

using Orvel::Vector3;

// Without a query, or for a camera not tagged as main, nullopt makes callers use the point
// unscaled.
std::optional<float> OrvelEngineObjectExtension::CorrectionFor(const Orvel::Camera& camera) {
    if (!scaleQuery_) return std::nullopt;
    const Orvel::GameObject* object = camera.gameObject();
    if (!object || !object->CompareTag(Orvel::Camera::kMainCameraTag)) return std::nullopt;
    return scaleQuery_();
}

Vector3 OrvelEngineObjectExtension::WorldToScreenPointExt(const Orvel::Camera& camera,
                                                          Vector3 position) {
    const Vector3 screen = camera.WorldToScreenPoint(position);
    const std::optional<float> s = CorrectionFor(camera);
    return s ? screen / *s : screen;
}

Vector3 OrvelEngineObjectExtension::ScreenToWorldPointExt(const Orvel::Camera& camera,
                                                          Vector3 position) {
    const std::optional<float> s = CorrectionFor(camera);
    return camera.ScreenToWorldPoint(s ? position * *s : position);
}

Orvel::Ray OrvelEngineObjectExtension::ScreenPointToRayExt(const Orvel::Camera& camera,
                                                           Vector3 position) {
    const std::optional<float> s = CorrectionFor(camera);
    return camera.ScreenPointToRay(s ? position * *s : position);
}

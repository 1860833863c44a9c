/*
 * Maps points between world, viewport and screen space, builds the view and projection matrices,
 * and finds the main camera among those alive. Conversions go through viewport space, where the
 * visible area runs from 0 to 1 and z is the distance in front of the camera. HalfExtentAt holds
 * the difference between perspective and orthographic for the point conversions. Pixel sizes are
 * read from the target texture or the screen on each call, so results follow a resize.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"

namespace Orvel {

namespace {

// Every camera alive, in the order made (main thread only, like the objects).
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

float TanHalf(float fovDeg) {
    // Dividing by 360 halves the angle and converts it to radians at once: 90 degrees gives tan
    // 45, which is 1.
    return std::tan(fovDeg * std::numbers::pi_v<float> / 360.0f);
}

}  // namespace

Camera::Camera() {
    Cameras().push_back(this);
}

Camera::~Camera() {
    std::erase(Cameras(), this);
}

void Camera::SetFieldOfView(float degrees) {
    // The limits keep the half angle's tangent above zero and finite, as the conversions divide by
    // extents made from it.
    fieldOfView_ = std::clamp(degrees, 1e-5f, 179.0f);
}

void Camera::SetNearClipPlane(float distance) {
    // A near distance of 0 would put the start of a perspective ray at the camera itself and leave
    // it no direction.
    near_ = std::max(distance, 1e-5f);
}

void Camera::SetFarClipPlane(float distance) {
    far_ = distance;
}

float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

int32_t Camera::pixelWidth() const {
    const RenderTexture* target = targetTexture();
    return target ? target->width() : Screen::width();
}

int32_t Camera::pixelHeight() const {
    const RenderTexture* target = targetTexture();
    return target ? target->height() : Screen::height();
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    // The transform's scale is left out, so a scaled camera object does not stretch the view.
    const Transform* t = transform();
    // View space looks down -z: flip the forward axis.
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()) *
           Matrix4x4::Scale({1, 1, -1});
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // The inverse of cameraToWorldMatrix, with the factors inverted and in reverse order; the z
    // flip is its own inverse.
    return Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::Rotate(Quaternion::Inverse(t->rotation())) *
           Matrix4x4::Translate(-t->position());
}

Matrix4x4 Camera::projectionMatrix() const {
    if (!orthographic_) return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_);
    // Into GL clip space as the perspective one, with w = 1.
    const float depth = far_ - near_;
    Matrix4x4 m;
    // Half the view's width and height map to 1. In depth, near 1 and far 11 give m22 = -0.2 and
    // m23 = -1.2, so view z -1 lands on -1 and z -11 on 1.
    m.m00 = 1 / (orthographicSize_ * aspect());
    m.m11 = 1 / orthographicSize_;
    m.m22 = -2 / depth;
    m.m23 = -(far_ + near_) / depth;
    m.m33 = 1;
    return m;
}

Vector2 Camera::HalfExtentAt(float distance) const {
    // An orthographic view is equally large at every distance. In perspective it grows: 90
    // degrees, aspect 2 and distance 10 give (20, 10). Behind the camera the perspective extents
    // turn negative, which mirrors the point.
    if (orthographic_) return {orthographicSize_ * aspect(), orthographicSize_};
    const float tanY = TanHalf(fieldOfView_);
    return {tanY * aspect() * distance, tanY * distance};
}

// Straight from the camera's frame rather than through the matrices: the
// same result with fewer rounding steps. A point in a perspective camera's
// plane (z = 0) answers non-finite x and y.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    const Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    const Vector2 half = HalfExtentAt(local.z);
    // With a half width of 10, local x = 5 gives 0.5 + 5 / 20 = 0.75. ViewportToLocal undoes this:
    // (1.5 - 1) * 10 = 5.
    return {0.5f + local.x / (2 * half.x), 0.5f + local.y / (2 * half.y), local.z};
}

Vector3 Camera::ViewportToLocal(Vector3 viewport) const {
    const Vector2 half = HalfExtentAt(viewport.z);
    return {(2 * viewport.x - 1) * half.x, (2 * viewport.y - 1) * half.y, viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Transform* t = transform();
    // The caller's z matters: at z = 0 a perspective camera answers its own position for every x
    // and y.
    return t->position() + t->rotation() * ViewportToLocal(viewport);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    // Only x and y are scaled to pixels; z remains a distance.
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    // The ray starts on the near plane, so the viewport z passed in is ignored. Orthographic rays
    // all run along the camera's forward axis, while perspective ones fan out from its position.
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, near_});
    if (orthographic_) return Ray(onNear, transform()->rotation() * Vector3{0, 0, 1});
    return Ray(onNear, onNear - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::CalculateFrustumCorners(Rect viewport, float z,
                                     std::array<Vector3, 4>& corners) const {
    const float left = viewport.x, right = viewport.x + viewport.width;
    const float bottom = viewport.y, top = viewport.y + viewport.height;
    // The order is bottom left, top left, top right, bottom right. The corners are in the camera's
    // own frame with z forward, so a caller must still apply its position and rotation for world
    // points.
    corners = {ViewportToLocal({left, bottom, z}), ViewportToLocal({left, top, z}),
               ViewportToLocal({right, top, z}), ViewportToLocal({right, bottom, z})};
}

void Camera::ApplyFields(const ComponentFields& fields) {
    // Going through the setters puts loaded values under the same limits as values set in code.
    SetFieldOfView(fields.GetFloat("fieldOfView", fieldOfView_));
    SetNearClipPlane(fields.GetFloat("nearClipPlane", near_));
    SetFarClipPlane(fields.GetFloat("farClipPlane", far_));
    SetOrthographic(fields.GetBool("orthographic", orthographic_));
    SetOrthographicSize(fields.GetFloat("orthographicSize", orthographicSize_));
}

void Camera::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetFloat("fieldOfView", fieldOfView_);
    fields.SetFloat("nearClipPlane", near_);
    fields.SetFloat("farClipPlane", far_);
    fields.SetBool("orthographic", orthographic_);
    fields.SetFloat("orthographicSize", orthographicSize_);
}

Camera* Camera::main() {
    // When several cameras qualify, the one made first wins.
    for (Camera* c : Cameras())
        if (!IsNull(c) && c->isActiveAndEnabled() && c->gameObject()->CompareTag(kMainCameraTag))
            return c;
    return nullptr;
}

}  // namespace Orvel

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
    fieldOfView_ = std::clamp(degrees, 1e-5f, 179.0f);
}

void Camera::SetNearClipPlane(float distance) {
    near_ = std::max(distance, 1e-5f);
}

void Camera::SetFarClipPlane(float distance) {
    far_ = distance;
}

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

int32_t Camera::pixelWidth() const {
    return Screen::width();
}

int32_t Camera::pixelHeight() const {
    return Screen::height();
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform* t = transform();
    // View space looks down -z: flip the forward axis.
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()) *
           Matrix4x4::Scale({1, 1, -1});
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    return Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::Rotate(Quaternion::Inverse(t->rotation())) *
           Matrix4x4::Translate(-t->position());
}

Matrix4x4 Camera::projectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_);
}

// Straight from the camera's frame rather than through the matrices: the
// same result with fewer rounding steps. A point in the camera's plane
// (z = 0) answers non-finite x and y.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    const Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    const float tanY = TanHalf(fieldOfView_);
    const float tanX = tanY * aspect();
    return {0.5f + local.x / (2 * local.z * tanX), 0.5f + local.y / (2 * local.z * tanY), local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Transform* t = transform();
    const float tanY = TanHalf(fieldOfView_);
    const float tanX = tanY * aspect();
    const Vector3 local{(2 * viewport.x - 1) * tanX * viewport.z,
                        (2 * viewport.y - 1) * tanY * viewport.z, viewport.z};
    return t->position() + t->rotation() * local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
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
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, near_});
    return Ray(onNear, onNear - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::ApplyFields(const ComponentFields& fields) {
    SetFieldOfView(fields.GetFloat("fieldOfView", fieldOfView_));
    SetNearClipPlane(fields.GetFloat("nearClipPlane", near_));
    SetFarClipPlane(fields.GetFloat("farClipPlane", far_));
}

Camera* Camera::main() {
    for (Camera* c : Cameras())
        if (!IsNull(c) && c->isActiveAndEnabled() && c->gameObject()->CompareTag(kMainCameraTag))
            return c;
    return nullptr;
}

}  // namespace Orvel

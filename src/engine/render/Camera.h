#pragma once

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Matrix4x4.h"

namespace Orvel {

// A perspective camera looking along its transform's forward (+z), with +y
// up; it fills the whole screen. Viewport points run 0..1 from the
// bottom-left corner, screen points 0..pixel size; their z is the distance in
// front of the camera along its forward axis. The transform's scale is
// ignored.
class Camera final : public Behaviour {
public:
    // The tag that makes a camera the main one.
    static constexpr const char* kMainCameraTag = "MainCamera";

    Camera();
    ~Camera() override;

    // Vertical field of view in degrees (default 60), kept within 1e-5..179.
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    // Defaults 0.3 and 1000. A near plane is kept above 0.
    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float distance);
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float distance);

    // The screen's width over its height.
    float aspect() const;
    int32_t pixelWidth() const;
    int32_t pixelHeight() const;

    // World to view space, where the camera looks down -z (the clip
    // convention of projectionMatrix).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    // From the near plane through the point (its z is ignored).
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // Scene and template files: "fieldOfView", "nearClipPlane", "farClipPlane".
    void ApplyFields(const ComponentFields& fields);

    // The first enabled camera on an active object tagged "MainCamera", in
    // the order the cameras were made; null when there is none.
    static Camera* main();

private:
    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
};

}  // namespace Orvel

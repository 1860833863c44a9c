#pragma once

#include <array>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "engine/render/RenderTexture.h"

namespace Orvel {

// A camera looking along its transform's forward (+z), with +y up, in
// perspective or orthographic projection. It renders into its target texture
// when it has one, else onto the whole screen; its pixel size is that of
// what it renders into. Viewport points run 0..1 from the bottom-left
// corner, screen points 0..pixel size; their z is the distance in front of
// the camera along its forward axis. The transform's scale is ignored.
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

    // Off by default.
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
    // Half the height of the view in world units when orthographic (default 5).
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }

    // Null (the default, and once the texture is destroyed): the screen.
    RenderTexture* targetTexture() const { return targetTexture_.Get(); }
    void SetTargetTexture(RenderTexture* texture) { targetTexture_ = texture; }

    // The pixel width over the pixel height.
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
    // From the near plane through the point (its z is ignored); an
    // orthographic camera's rays all run along its forward axis.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // The corners of the part `viewport` (in viewport coordinates) of the
    // view's cross-section at distance z in front of the camera, in the
    // camera's local space (+z forward): bottom-left, top-left, top-right,
    // bottom-right.
    void CalculateFrustumCorners(Rect viewport, float z, std::array<Vector3, 4>& corners) const;

    // Scene and template files: "fieldOfView", "nearClipPlane", "farClipPlane",
    // "orthographic", "orthographicSize".
    void ApplyFields(const ComponentFields& fields);
    // The same keys, for copies of the object.
    void WriteFields(ComponentFieldsWriter& fields) const;

    // The first enabled camera on an active object tagged "MainCamera", in
    // the order the cameras were made; null when there is none.
    static Camera* main();

private:
    // Half the view's width and height at a distance in front of the camera.
    Vector2 HalfExtentAt(float distance) const;
    // A viewport point in the camera's local space (+z forward).
    Vector3 ViewportToLocal(Vector3 viewport) const;

    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    bool orthographic_ = false;
    float orthographicSize_ = 5;
    Ref<RenderTexture> targetTexture_;
};

}  // namespace Orvel

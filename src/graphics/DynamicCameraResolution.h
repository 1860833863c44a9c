#pragma once

#include <cstdint>
#include <optional>

#include "core/Disposable.h"

enum class ResolutionMethod : int32_t {
    None = 0,
    // The main camera renders into a texture of the screen's size times the
    // scale factor.
    CameraRT = 1,
    // The render pipeline scales the 3D scene; the main camera's pixels are
    // the screen's.
    Pipeline = 2,
};

// The render-scale control: how and at which factor the 3D scene is drawn
// against the screen. Made and owned by GraphicQuality; the camera
// conversions read it on every call. Main thread only.
class DynamicCameraResolution : public Disposable {
public:
    DynamicCameraResolution() = default;

    ResolutionMethod GetResolutionMethod() const { return m_ResolutionMethod; }
    // The factor last recorded; 1 unless set.
    float ScaleFactor() const { return m_ScaleFactor; }

    // For the host's tests: the game itself always uses the pipeline method.
    void SetResolutionMethod(ResolutionMethod method) { m_ResolutionMethod = method; }
    void SetScaleFactor(float factor) { m_ScaleFactor = factor; }

    // The factor of the main camera's pixels to the screen's while it renders
    // into a scaled texture (switched on, method CameraRT); nothing otherwise.
    std::optional<float> MainCameraScale() const;

    // Off until the scripts switch it on.
    bool Enable = false;

private:
    ResolutionMethod m_ResolutionMethod = ResolutionMethod::Pipeline;
    float m_ScaleFactor = 1;
};

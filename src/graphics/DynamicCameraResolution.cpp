/*
 * Under the default Pipeline method the scale is nothing, even when enabled.
 */
#include "graphics/DynamicCameraResolution.h"

std::optional<float> DynamicCameraResolution::MainCameraScale() const {
    if (!Enable || m_ResolutionMethod != ResolutionMethod::CameraRT) return std::nullopt;
    return m_ScaleFactor;
}

#pragma once

#include <memory>

#include "core/Singleton.h"
#include "graphics/DynamicCameraResolution.h"

// The graphics-quality manager. It owns the render-scale control from its
// set-up to its teardown, and hands the camera conversions of the core the
// query that reads it.
//
//     Singleton<GraphicQuality>::Instance()->DynamicCameraResolution()->Enable = true;
class GraphicQuality : public Singleton<GraphicQuality> {
public:
    // Makes the render-scale control.
    void Init() override;
    // Disposes the render-scale control.
    void UnInit() override;

    // The render-scale control made at set-up.
    const std::shared_ptr<::DynamicCameraResolution>& DynamicCameraResolution() const {
        return m_DynamicCameraResolution;
    }

private:
    std::shared_ptr<::DynamicCameraResolution> m_DynamicCameraResolution;
};

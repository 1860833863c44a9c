#pragma once

#include <cstdint>

#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/rendering/RenderTarget.h"

namespace Orvel {

enum class CameraRenderType : int32_t { Base = 0, Overlay = 1 };

// What a camera is drawn with this frame: handed to the features' enqueue
// hooks and the passes.
struct CameraData {
    Ref<Camera> camera;
    CameraRenderType renderType = CameraRenderType::Base;
    bool postProcessEnabled = false;
    // The camera's colour target: its size and kind.
    RenderTextureDescriptor cameraTargetDescriptor;
    bool isLastInStack = true;
};

struct RenderingData {
    CameraData cameraData;
    bool postProcessingEnabled = false;
};

}  // namespace Orvel

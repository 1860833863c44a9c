#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/rendering/RenderingData.h"
#include "engine/rendering/ScriptableRenderer.h"

namespace Orvel {

// A camera's pipeline settings, on the camera's object: base or overlay,
// the overlay cameras stacked on a base one, the post-processing switch
// and the renderer that draws it (null: the pipeline's default renderer).
// A camera without it is a base camera of the default renderer.
class UniversalAdditionalCameraData final : public Component {
public:
    CameraRenderType renderType = CameraRenderType::Base;
    // Drawn after this camera, in order, when this is a base camera; only
    // overlay cameras of the list are drawn.
    std::vector<Ref<Camera>> cameraStack;
    bool renderPostProcessing = false;
    std::shared_ptr<ScriptableRenderer> renderer;
};

}  // namespace Orvel

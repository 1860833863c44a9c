#pragma once

#include <string>

#include "engine/Object.h"

namespace Orvel {

// The settings of the scriptable render pipeline, made in the editor. This
// engine renders nothing, so it keeps only what the host changes at run time:
// the render scale the 3D scene is drawn at (1 = the screen's pixels).
class RenderPipelineAsset final : public Object {
public:
    static RenderPipelineAsset* Create(std::string name = {}, float renderScale = 1.0f);

    float renderScale() const { return renderScale_; }
    void SetRenderScale(float scale) { renderScale_ = scale; }

private:
    RenderPipelineAsset(std::string name, float renderScale)
        : Object(std::move(name)), renderScale_(renderScale) {}

    float renderScale_;
};

}  // namespace Orvel

#pragma once

#include "engine/rendering/RenderingData.h"

namespace Orvel {

class ScriptableRenderer;

// A drawing step placed on a renderer asset. Create runs when the feature
// is added and whenever its settings change (SetDirty); AddRenderPasses
// runs for every camera the renderer draws.
class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;

    virtual void Dispose() {}
    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& renderingData) = 0;

    bool isActive = true;
};

}  // namespace Orvel

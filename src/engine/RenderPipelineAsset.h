#pragma once

#include <cstdint>
#include <string>

#include "engine/Object.h"

namespace Orvel {

// The settings of the scriptable render pipeline, made in the editor. This
// engine renders nothing, so it keeps only what the host changes at run time:
// the render scale the 3D scene is drawn at (1 = the screen's pixels).
//
// The graphics and quality settings hold the pipelines they name, as the
// settings of a real engine do: a loader that lets go of a pipeline a setting
// still names (the catalog releasing its load) leaves it to the settings, and
// the last setting to stop naming it destroys it. Destroy still destroys it
// at once. Main thread only.
class RenderPipelineAsset final : public Object {
public:
    static RenderPipelineAsset* Create(std::string name = {}, float renderScale = 1.0f);

    float renderScale() const { return renderScale_; }
    void SetRenderScale(float scale) { renderScale_ = scale; }

    // One per settings slot that names this pipeline.
    void AddSettingsReference() { ++settingsReferences_; }
    void RemoveSettingsReference();
    int32_t settingsReferenceCount() const { return settingsReferences_; }
    // What the loader that made the asset does instead of destroying it:
    // destroys it unless a setting holds it.
    void ReleaseFromLoader();

private:
    RenderPipelineAsset(std::string name, float renderScale)
        : Object(std::move(name)), renderScale_(renderScale) {}

    float renderScale_;
    int32_t settingsReferences_ = 0;
    bool loaderReleased_ = false;
};

}  // namespace Orvel

/*
 * Ends a pipeline's life once its loader has let go and no setting counts it, whichever happens
 * last.
 */
#include "engine/RenderPipelineAsset.h"

#include <memory>

#include "engine/World.h"

namespace Orvel {

RenderPipelineAsset* RenderPipelineAsset::Create(std::string name, float renderScale) {
    auto asset = std::unique_ptr<RenderPipelineAsset>(
        new RenderPipelineAsset(std::move(name), renderScale));
    return static_cast<RenderPipelineAsset*>(World::Get().Adopt(std::move(asset)));
}

void RenderPipelineAsset::RemoveSettingsReference() {
    if (settingsReferences_ > 0) --settingsReferences_;
    // With two slots and the loader gone, the count goes 2, 1, 0 and the second removal destroys
    // it.
    if (settingsReferences_ == 0 && loaderReleased_) Destroy(this);
}

void RenderPipelineAsset::ReleaseFromLoader() {
    loaderReleased_ = true;
    if (settingsReferences_ == 0) Destroy(this);
}

}  // namespace Orvel

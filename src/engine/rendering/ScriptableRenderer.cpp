#include "engine/rendering/ScriptableRenderer.h"

#include <algorithm>

namespace Orvel {

ScriptableRenderer::~ScriptableRenderer() {
    for (auto& feature : features_) feature->Dispose();
}

void ScriptableRenderer::AddFeature(std::shared_ptr<ScriptableRendererFeature> feature) {
    if (!feature) return;
    features_.push_back(feature);
    feature->Create();
}

void ScriptableRenderer::EnqueuePass(ScriptableRenderPass* pass) {
    if (pass) active_.push_back(pass);
}

void ScriptableRenderer::SetupPasses(RenderingData& renderingData) {
    active_.clear();
    // A feature may add features or passes while it enqueues: walk by index
    // over the features present at the start.
    const size_t count = features_.size();
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<ScriptableRendererFeature> feature = features_[i];
        if (feature->isActive) feature->AddRenderPasses(*this, renderingData);
    }
    // Stable by injection event. A handful of passes: sorted in place, with
    // no scratch buffer a frame.
    for (size_t i = 1; i < active_.size(); ++i)
        for (size_t j = i; j > 0 && active_[j]->renderPassEvent < active_[j - 1]->renderPassEvent;
             --j)
            std::swap(active_[j], active_[j - 1]);
}

}  // namespace Orvel

#include "engine/RenderPipelineAsset.h"

#include <memory>

#include "engine/World.h"

namespace Orvel {

RenderPipelineAsset* RenderPipelineAsset::Create(std::string name, float renderScale) {
    auto asset = std::unique_ptr<RenderPipelineAsset>(
        new RenderPipelineAsset(std::move(name), renderScale));
    return static_cast<RenderPipelineAsset*>(World::Get().Adopt(std::move(asset)));
}

}  // namespace Orvel

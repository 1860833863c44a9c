#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RenderPipelineAsset.h"

namespace Orvel {

// The engine's quality levels, as the project's settings list them, and the
// render pipeline each level draws with. Each level, like the graphics
// settings below, holds the pipeline it names (RenderPipelineAsset): a loaded
// pipeline stays alive while a setting names it. Main thread only;
// Engine::Reset brings back the project's defaults.
class QualitySettings {
public:
    QualitySettings() = delete;

    static const std::vector<std::string>& names();
    // Replaces the list (the project's settings); the current level becomes 0.
    static void SetNames(std::vector<std::string> names);
    static int32_t GetQualityLevel();
    // Throws std::out_of_range for an index the list does not have.
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges = true);

    // The render pipeline of the current level; null when it has none.
    static RenderPipelineAsset* renderPipeline();
    static void SetRenderPipeline(RenderPipelineAsset* asset);

    static void Reset();
};

// Project-wide graphics settings: the default render pipeline, used by every
// quality level that has none of its own.
class GraphicsSettings {
public:
    GraphicsSettings() = delete;

    static RenderPipelineAsset* renderPipelineAsset();
    static void SetRenderPipelineAsset(RenderPipelineAsset* asset);
};

}  // namespace Orvel

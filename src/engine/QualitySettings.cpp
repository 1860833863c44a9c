#include "engine/QualitySettings.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Orvel {

namespace {

struct State {
    std::vector<std::string> names;
    std::vector<Ref<RenderPipelineAsset>> pipelines;
    int32_t current = 0;
    Ref<RenderPipelineAsset> defaultPipeline;
};

// The three levels a new project has.
State Defaults() {
    State s;
    s.names = {"Low", "Medium", "High"};
    s.pipelines.resize(s.names.size());
    s.current = 2;
    return s;
}

State& Get() {
    static State state = Defaults();
    return state;
}

}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    return Get().names;
}

void QualitySettings::SetNames(std::vector<std::string> names) {
    State& s = Get();
    s.names = std::move(names);
    s.pipelines.assign(s.names.size(), nullptr);
    s.current = 0;
}

int32_t QualitySettings::GetQualityLevel() {
    return Get().current;
}

void QualitySettings::SetQualityLevel(int32_t index, bool /*applyExpensiveChanges*/) {
    State& s = Get();
    if (index < 0 || static_cast<size_t>(index) >= s.names.size())
        throw std::out_of_range("QualitySettings.SetQualityLevel: no quality level " +
                                std::to_string(index));
    s.current = index;
}

RenderPipelineAsset* QualitySettings::renderPipeline() {
    State& s = Get();
    if (static_cast<size_t>(s.current) >= s.pipelines.size()) return nullptr;
    return s.pipelines[static_cast<size_t>(s.current)].Get();
}

void QualitySettings::SetRenderPipeline(RenderPipelineAsset* asset) {
    State& s = Get();
    if (static_cast<size_t>(s.current) >= s.pipelines.size()) return;
    s.pipelines[static_cast<size_t>(s.current)] = asset;
}

void QualitySettings::Reset() {
    Get() = Defaults();
}

RenderPipelineAsset* GraphicsSettings::renderPipelineAsset() {
    return Get().defaultPipeline.Get();
}

void GraphicsSettings::SetRenderPipelineAsset(RenderPipelineAsset* asset) {
    Get().defaultPipeline = asset;
}

}  // namespace Orvel

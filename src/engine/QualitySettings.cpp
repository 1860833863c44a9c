/*
 * Keeps the quality levels, the current level and the default pipeline in one static state, built
 * on first use and shared by both settings classes. Pipelines enter and leave its slots through
 * one helper, which keeps their reference counts in step with the slots. Replacing the names or
 * resetting therefore empties the slots before overwriting them.
 */
#include "engine/QualitySettings.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Orvel {

namespace {

// names and pipelines run in parallel: one index means one level in both, so they change size
// together.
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

// A slot names its pipeline with a reference of its own, so the pipeline
// outlives the handle of the load that made it.
void Assign(Ref<RenderPipelineAsset>& slot, RenderPipelineAsset* asset) {
    if (IsNull(asset)) asset = nullptr;
    RenderPipelineAsset* old = slot.Get();
    if (old == asset) return;
    if (asset) asset->AddSettingsReference();
    slot = asset;
    // Comes last because dropping the final reference can destroy the old pipeline, and by then
    // the slot no longer names it.
    if (old) old->RemoveSettingsReference();
}

void ClearPipelines(State& s) {
    for (auto& slot : s.pipelines) Assign(slot, nullptr);
    Assign(s.defaultPipeline, nullptr);
}

}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    return Get().names;
}

void QualitySettings::SetNames(std::vector<std::string> names) {
    State& s = Get();
    // Overwriting the vector alone would leave the old pipelines' counts raised.
    for (auto& slot : s.pipelines) Assign(slot, nullptr);
    s.names = std::move(names);
    s.pipelines.assign(s.names.size(), nullptr);
    s.current = 0;
}

int32_t QualitySettings::GetQualityLevel() {
    return Get().current;
}

void QualitySettings::SetQualityLevel(int32_t index, bool /*applyExpensiveChanges*/) {
    State& s = Get();
    // The sign is tested before the cast, which would turn -1 into a huge value. With three
    // levels, 0 to 2 pass; an empty list rejects every index.
    if (index < 0 || static_cast<size_t>(index) >= s.names.size())
        throw std::out_of_range("QualitySettings.SetQualityLevel: no quality level " +
                                std::to_string(index));
    s.current = index;
}

RenderPipelineAsset* QualitySettings::renderPipeline() {
    State& s = Get();
    // After SetNames with an empty list, current is 0 but slot 0 does not exist.
    if (static_cast<size_t>(s.current) >= s.pipelines.size()) return nullptr;
    return s.pipelines[static_cast<size_t>(s.current)].Get();
}

void QualitySettings::SetRenderPipeline(RenderPipelineAsset* asset) {
    State& s = Get();
    if (static_cast<size_t>(s.current) >= s.pipelines.size()) return;
    Assign(s.pipelines[static_cast<size_t>(s.current)], asset);
}

void QualitySettings::Reset() {
    ClearPipelines(Get());
    Get() = Defaults();
}

RenderPipelineAsset* GraphicsSettings::renderPipelineAsset() {
    return Get().defaultPipeline.Get();
}

void GraphicsSettings::SetRenderPipelineAsset(RenderPipelineAsset* asset) {
    Assign(Get().defaultPipeline, asset);
}

}  // namespace Orvel

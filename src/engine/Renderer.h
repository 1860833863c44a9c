#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/SortingLayer.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace Orvel {

enum class ShadowCastingMode : int32_t { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };
enum class ReflectionProbeUsage : int32_t {
    Off = 0,
    BlendProbes = 1,
    BlendProbesAndSkybox = 2,
    Simple = 3
};

// What every renderer keeps: its materials, the sorting layer and order that
// place it among transparent renderers, and its lighting switches. The
// headless engine draws nothing; the fields are what it would draw with.
class Renderer : public Behaviour {
public:
    // The material the renderer shares with every other renderer given it;
    // null when unset or destroyed.
    Material* sharedMaterial() const { return shared_.Get(); }
    // A new shared material ends the renderer's own instance of the old one.
    void SetSharedMaterial(Material* material);

    // The renderer's own material: made at the first call as a copy of the
    // shared material (named "<name> (Instance)"), so that changes to it
    // reach this renderer only. Null while there is no shared material.
    Material* material();

    // Per-draw values over the materials: the renderer keeps a copy of the
    // block given; an empty block removes its values.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_.AssignFrom(block); }
    // Copies the renderer's values into block (empty when it has none).
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block.AssignFrom(block_); }
    bool HasPropertyBlock() const { return !block_.isEmpty(); }

    int32_t sortingLayerID() const { return sortingLayerID_; }
    // An unknown id puts the renderer on the default layer.
    void SetSortingLayerID(int32_t id);
    std::string sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID_); }
    // An unknown name puts the renderer on the default layer.
    void SetSortingLayerName(std::string_view name);
    // The order within the layer: higher draws later, over lower ones.
    int32_t sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int32_t order) { sortingOrder_ = order; }

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;

protected:
    Renderer() = default;
    void OnDestroy() override;

private:
    Ref<Material> shared_;
    Ref<Material> instance_;
    MaterialPropertyBlock block_;
    int32_t sortingLayerID_ = SortingLayer::kDefaultId;
    int32_t sortingOrder_ = 0;
};

}  // namespace Orvel

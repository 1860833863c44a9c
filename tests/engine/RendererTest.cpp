/*
 * Tests the table of sorting layers and how a renderer picks its layer, along with a new
 * renderer's defaults. Layers are looked up by exact name or by id, and each has a separate value
 * that gives its place in the drawing order. The table reports unknown layers to its caller, while
 * a renderer quietly falls back to Default.
 */
#include <gtest/gtest.h>

#include "engine/ComponentFields.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/SortingLayer.h"

using Orvel::SortingLayer;

namespace {

// Runs without the engine fixture, as the table is usable before any engine set-up in the test.
TEST(SortingLayerTest, KnowsDefaultAndMap2DInDrawingOrder) {
    EXPECT_EQ(SortingLayer::NameToID("Default"), 0);
    const auto map = SortingLayer::NameToID("Map2D");
    // The lookup returns an optional, so it must hold a value before it is dereferenced below.
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(SortingLayer::IDToName(*map), "Map2D");
    // Drawing order is compared by layer value, not by id; a higher value is drawn later.
    EXPECT_GT(SortingLayer::GetLayerValueFromID(*map), SortingLayer::GetLayerValueFromID(0));
    EXPECT_FALSE(SortingLayer::NameToID("map2d").has_value()) << "names are exact";
    EXPECT_EQ(SortingLayer::IDToName(12345), "");
    // An unknown id gives -1, which differs from the value of a known layer and can serve as a
    // check.
    EXPECT_EQ(SortingLayer::GetLayerValueFromID(12345), -1);
}

class RendererTest : public EngineTest {};

TEST_F(RendererTest, StartsOnTheDefaultLayerWithShadowsAndProbesOn) {
    auto* renderer = Orvel::GameObject::Create("r")->AddComponent<Orvel::MeshRenderer>();
    EXPECT_EQ(renderer->sortingLayerName(), "Default");
    EXPECT_EQ(renderer->sortingOrder(), 0);
    EXPECT_EQ(renderer->shadowCastingMode, Orvel::ShadowCastingMode::On);
    EXPECT_TRUE(renderer->receiveShadows);
    EXPECT_EQ(renderer->reflectionProbeUsage, Orvel::ReflectionProbeUsage::BlendProbes);
}

// An unknown name or id does not keep the previous layer.
TEST_F(RendererTest, LayersByNameOrIdAndUnknownOnesFallBackToDefault) {
    auto* renderer = Orvel::GameObject::Create("r")->AddComponent<Orvel::MeshRenderer>();
    renderer->SetSortingLayerName("Map2D");
    EXPECT_EQ(renderer->sortingLayerName(), "Map2D");
    EXPECT_EQ(renderer->sortingLayerID(), SortingLayer::NameToID("Map2D"));
    renderer->SetSortingLayerName("Nowhere");
    EXPECT_EQ(renderer->sortingLayerID(), SortingLayer::kDefaultId);
    // Moves the renderer off Default again, so that the unknown id below has something to change.
    renderer->SetSortingLayerID(*SortingLayer::NameToID("Map2D"));
    EXPECT_EQ(renderer->sortingLayerName(), "Map2D");
    renderer->SetSortingLayerID(999);
    EXPECT_EQ(renderer->sortingLayerName(), "Default");
    // Negative orders are valid and are stored without clamping.
    renderer->SetSortingOrder(-7);
    EXPECT_EQ(renderer->sortingOrder(), -7);
}

}  // namespace

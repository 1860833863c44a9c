/*
 * Tests how renderers hold per-renderer property blocks and shared materials. A block is copied in
 * and out of its renderer, so later edits to the caller's block stay local, whereas a material is
 * held by pointer and edits to it reach each renderer that uses it. An empty block counts as
 * having none.
 */
#include <gtest/gtest.h>

#include "engine/ComponentFactory.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/render/MaterialPropertyBlock.h"

using namespace Orvel;

namespace {
class RendererBlockTest : public EngineTest {};
}  // namespace

TEST_F(RendererBlockTest, RendererKeepsItsOwnCopyOfTheBlock) {
    auto* renderer = GameObject::Create("r")->AddComponent<MeshRenderer>();
    MaterialPropertyBlock block;
    // Reading from a renderer without a block is allowed and yields an empty one.
    renderer->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    EXPECT_FALSE(renderer->HasPropertyBlock());

    block.SetColor("_Color", {0.25f, 0.25f, 0.25f, 1});
    renderer->SetPropertyBlock(block);
    block.SetFloat("_Later", 3);  // not seen by the renderer
    MaterialPropertyBlock read;
    // Reading replaces the whole content of the target block and does not merge, so this value
    // must be gone afterwards.
    read.SetFloat("_Stale", 1);
    renderer->GetPropertyBlock(read);
    EXPECT_EQ(read.GetColor("_Color").r, 0.25f);
    EXPECT_EQ(read.GetColor("_Color").a, 1.0f);
    EXPECT_FALSE(read.HasProperty("_Later"));
    EXPECT_FALSE(read.HasProperty("_Stale"));
    EXPECT_TRUE(renderer->HasPropertyBlock());

    // Setting an empty block is the way to remove one.
    renderer->SetPropertyBlock(MaterialPropertyBlock{});
    EXPECT_FALSE(renderer->HasPropertyBlock());
}

// Colours and vectors share storage under one name, with r, g, b, a read back unconverted as x, y,
// z, w.
TEST_F(RendererBlockTest, BlockColourIsItsVector) {
    MaterialPropertyBlock block;
    block.SetColor("_Tint", {0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(block.GetVector("_Tint"), (Vector4{0.1f, 0.2f, 0.3f, 0.4f}));
    // A missing colour reads with alpha 0, not as opaque black.
    const Color unset = block.GetColor("_None");
    EXPECT_EQ(unset.a, 0.0f);
}

TEST_F(RendererBlockTest, SkinnedRendererSharesItsMaterial) {
    GameObject* obj = GameObject::Create("skinned");
    auto* skinned =
        dynamic_cast<SkinnedMeshRenderer*>(ComponentFactory::Create(obj, "SkinnedMeshRenderer"));
    ASSERT_NE(skinned, nullptr);
    Material* material = Material::Create("Standard", "Body");
    skinned->SetSharedMaterial(material);
    auto* other = GameObject::Create("other")->AddComponent<SkinnedMeshRenderer>();
    other->SetSharedMaterial(material);
    // Written through one renderer and read through the other, which works because both point to
    // the same material.
    skinned->sharedMaterial()->SetVector("_Offset", {1, 2, 3, 4});
    EXPECT_EQ(other->sharedMaterial()->GetVector("_Offset"), (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(ComponentFactory::TypeNameOf(skinned), "SkinnedMeshRenderer");
}

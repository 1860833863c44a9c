#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "graphics/SpriteToMeshRenderer.h"
#include "graphics/SpriteToMeshRendererManager.h"

namespace {

using Orvel::GameObject;
using Orvel::Material;
using Orvel::MeshRenderer;
using Orvel::Sprite;
using Orvel::SpriteRenderer;
using Orvel::Texture2D;
using Orvel::Vector4;

const Vector4 kWholeTexture{0, 0, 1, 1};
const Vector4 kQuarterIn{0.25f, 0.25f, 0.75f, 0.75f};

// A sprite 32 x 16 at (16, 8) of a 64 x 32 texture: a quarter in from each edge.
Sprite* QuarterSprite(bool packed) {
    Texture2D* page = Texture2D::Create(64, 32, "page");
    Sprite* sprite = Sprite::Create(page, {16, 8, 32, 16}, {0.5f, 0.5f});
    sprite->SetPacked(packed);
    return sprite;
}

// One sprite object as the mesh generation leaves it: the sprite renderer and
// the switch on the object, the generated mesh renderer on a child.
struct SpriteObject {
    GameObject* root = nullptr;
    SpriteRenderer* spriteRenderer = nullptr;
    MeshRenderer* meshRenderer = nullptr;
    Material* shared = nullptr;
    SpriteToMeshRenderer* toMesh = nullptr;
    std::vector<bool> shown;  // what OnSpriteMeshShowChanged reported
};

class SpriteToMeshTest : public EngineTest {
protected:
    // Built inactive and then activated, as a scene file builds it, so the
    // switch's creation sees its fields.
    SpriteObject& Make(const std::string& name, bool packed = false) {
        auto& made = objects_.emplace_back(std::make_unique<SpriteObject>());
        SpriteObject& o = *made;
        o.root = GameObject::Create(name);
        o.root->SetActive(false);
        o.spriteRenderer = o.root->AddComponent<SpriteRenderer>();
        o.spriteRenderer->sprite = QuarterSprite(packed);
        GameObject* generated = GameObject::Create(name + "_mesh");
        generated->transform()->SetParent(o.root->transform());
        o.meshRenderer = generated->AddComponent<MeshRenderer>();
        o.shared = Material::Create("Sprite/Mesh", "spriteMesh");
        o.meshRenderer->SetSharedMaterial(o.shared);
        o.toMesh = o.root->AddComponent<SpriteToMeshRenderer>();
        o.toMesh->meshRenderer = o.meshRenderer;
        o.toMesh->AutoGenerateMeshObject = generated;
        o.toMesh->OnSpriteMeshShowChanged.Add([&o](bool mesh) { o.shown.push_back(mesh); });
        return o;
    }
    SpriteObject& MakeActive(const std::string& name, bool packed = false) {
        SpriteObject& o = Make(name, packed);
        o.root->SetActive(true);
        return o;
    }

    static bool ShowsMesh(const SpriteObject& o) {
        return !o.spriteRenderer->enabled() && o.meshRenderer->enabled();
    }
    static bool ShowsSprite(const SpriteObject& o) {
        return o.spriteRenderer->enabled() && !o.meshRenderer->enabled();
    }

    std::vector<std::unique_ptr<SpriteObject>> objects_;
};

TEST_F(SpriteToMeshTest, StartsInMeshDisplayAndSwitchesBothWays) {
    SpriteObject& o = MakeActive("hero");
    EXPECT_TRUE(ShowsMesh(o));
    o.toMesh->ShowAsSprite();
    EXPECT_TRUE(ShowsSprite(o));
    o.toMesh->ShowAsMesh();
    EXPECT_TRUE(ShowsMesh(o));
    EXPECT_EQ(o.shown, (std::vector<bool>{true, false, true}));
}

TEST_F(SpriteToMeshTest, WithoutTheGeneratedObjectTheMeshRendererIsLeftAsItIs) {
    SpriteObject& o = Make("hero");
    o.toMesh->AutoGenerateMeshObject = nullptr;
    o.meshRenderer->SetEnabled(false);
    o.root->SetActive(true);
    EXPECT_FALSE(o.spriteRenderer->enabled());
    EXPECT_FALSE(o.meshRenderer->enabled());
    // The material is still prepared: only the switch needs the object.
    EXPECT_EQ(o.meshRenderer->material()->mainTexture(), o.spriteRenderer->sprite->texture().Get());
    o.meshRenderer->SetEnabled(true);
    o.toMesh->ShowAsSprite();
    EXPECT_TRUE(o.spriteRenderer->enabled());
    EXPECT_TRUE(o.meshRenderer->enabled());
    EXPECT_EQ(o.shown, (std::vector<bool>{true, false}));
}

struct MapsCase {
    const char* name;
    bool packed;
    bool normalMap;
    bool maskMap;
    bool spriteMaskMap;
    bool spriteMaskPacked;
};

class SpriteToMeshMaterialTest : public SpriteToMeshTest,
                                 public ::testing::WithParamInterface<MapsCase> {};

TEST_P(SpriteToMeshMaterialTest, TheMeshMaterialGetsTheSpriteAndOnlyTheMapsThatAreSet) {
    const MapsCase& c = GetParam();
    SpriteObject& o = Make("hero", c.packed);
    Texture2D* normal = Texture2D::Create(4, 4, "normal");
    Texture2D* mask = Texture2D::Create(4, 4, "mask");
    if (c.normalMap) o.toMesh->NormalMap = normal;
    if (c.maskMap) o.toMesh->MaskMap = mask;
    if (c.spriteMaskMap) o.toMesh->spriteMaskMap = QuarterSprite(c.spriteMaskPacked);
    o.root->SetActive(true);

    const Material* own = o.meshRenderer->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, o.shared);
    EXPECT_EQ(own->GetVector("_UVOffset"), c.packed ? kQuarterIn : kWholeTexture);
    EXPECT_EQ(own->mainTexture(), o.spriteRenderer->sprite->texture().Get());

    EXPECT_EQ(own->IsKeywordEnabled("_NORMALMAP_ON"), c.normalMap);
    EXPECT_EQ(own->GetTexture("_NormalMap"), c.normalMap ? normal : nullptr);
    EXPECT_EQ(own->GetTexture("_MainLightTex"), c.maskMap ? mask : nullptr);
    const bool maskOffset = c.maskMap && c.spriteMaskMap;
    EXPECT_EQ(own->HasProperty("_UVOffsetM"), maskOffset);
    if (maskOffset) {
        EXPECT_EQ(own->GetVector("_UVOffsetM"), c.spriteMaskPacked ? kQuarterIn : kWholeTexture);
    }

    // The shared material other renderers draw with stays as it was.
    EXPECT_FALSE(o.shared->HasProperty("_UVOffset"));
    EXPECT_EQ(o.shared->mainTexture(), nullptr);
    EXPECT_FALSE(o.shared->IsKeywordEnabled("_NORMALMAP_ON"));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, SpriteToMeshMaterialTest,
    ::testing::Values(MapsCase{"Plain", false, false, false, false, false},
                      MapsCase{"Packed", true, false, false, false, false},
                      MapsCase{"NormalMap", false, true, false, false, false},
                      MapsCase{"MaskMapWithoutMaskSprite", false, false, true, false, false},
                      MapsCase{"MaskMapWithLooseMaskSprite", true, false, true, true, false},
                      MapsCase{"MaskMapWithPackedMaskSprite", false, true, true, true, true},
                      MapsCase{"MaskSpriteWithoutMaskMap", true, true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteToMeshTest, MissingSpriteOrMaterialSkipsTheMaterialButStillSwitches) {
    SpriteObject& noSprite = Make("noSprite");
    noSprite.spriteRenderer->sprite = nullptr;
    noSprite.root->SetActive(true);
    EXPECT_TRUE(ShowsMesh(noSprite));
    EXPECT_FALSE(noSprite.meshRenderer->material()->HasProperty("_UVOffset"));

    SpriteObject& noMaterial = Make("noMaterial");
    noMaterial.meshRenderer->SetSharedMaterial(nullptr);
    noMaterial.root->SetActive(true);
    EXPECT_TRUE(ShowsMesh(noMaterial));
    EXPECT_EQ(noMaterial.meshRenderer->material(), nullptr);

    SpriteObject& noMesh = Make("noMesh");
    noMesh.toMesh->meshRenderer = nullptr;
    noMesh.root->SetActive(true);
    EXPECT_FALSE(noMesh.spriteRenderer->enabled());
    EXPECT_EQ(noMesh.shown, std::vector<bool>{true});
}

TEST_F(SpriteToMeshTest, TheRenderersOwnMaterialIsMadeOnceAndEndsWithANewSharedOne) {
    SpriteObject& o = MakeActive("hero");
    o.shared->EnableKeyword("_SHARED_ON");
    Material* own = o.meshRenderer->material();
    EXPECT_EQ(o.meshRenderer->material(), own);
    EXPECT_EQ(own->GetName(), "spriteMesh (Instance)");

    Material* other = Material::Create("Sprite/Mesh", "other");
    other->EnableKeyword("_OTHER_ON");
    o.meshRenderer->SetSharedMaterial(other);
    const Orvel::Ref<Material> old = own;
    Frames(1);
    EXPECT_TRUE(old.IsNull());
    Material* fresh = o.meshRenderer->material();
    EXPECT_TRUE(fresh->IsKeywordEnabled("_OTHER_ON"));
    EXPECT_FALSE(fresh->IsKeywordEnabled("_SHARED_ON"));
}

using List = SpriteToMeshRendererManager::RendererList;

std::vector<std::string> Names(const List& list) {
    std::vector<std::string> names;
    for (const auto& renderer : list)
        names.push_back(renderer.IsNull() ? "<gone>" : renderer->GetName());
    return names;
}

TEST_F(SpriteToMeshTest, TheScanFindsEveryRendererWithASwitchInEveryLoadedScene) {
    MakeActive("first");
    SpriteObject& nested = MakeActive("nested");
    MakeActive("second");
    nested.root->transform()->SetParent(GameObject::Find("first")->transform());
    SpriteObject& inactive = MakeActive("inactive");
    inactive.root->SetActive(false);
    SpriteObject& persistent = MakeActive("persistent");
    Orvel::SceneManager::DontDestroyOnLoad(persistent.root);
    // A plain sprite has nothing to switch.
    GameObject::Create("plain")->AddComponent<SpriteRenderer>()->sprite = QuarterSprite(false);

    List list{Orvel::Ref<SpriteRenderer>()};  // the scan starts from an empty list
    SpriteToMeshRendererManager::ScanSpriteRendererList(list);
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"first", "nested", "second", "inactive", "persistent"}));
}

TEST_F(SpriteToMeshTest, TheSwitchesReachEveryListedRendererThatStillHasASwitch) {
    SpriteObject& a = MakeActive("a");
    SpriteObject& b = MakeActive("b");
    SpriteObject& c = MakeActive("c");
    SpriteObject& persistent = MakeActive("persistent");
    Orvel::SceneManager::DontDestroyOnLoad(persistent.root);
    List list;
    SpriteToMeshRendererManager::ScanSpriteRendererList(list);
    ASSERT_EQ(list.size(), 4u);
    Orvel::Object::DestroyImmediate(b.toMesh);
    Orvel::Object::DestroyImmediate(c.root);

    SpriteToMeshRendererManager::ShowAsSprites(list);
    EXPECT_TRUE(ShowsSprite(a));
    EXPECT_TRUE(ShowsSprite(persistent));
    EXPECT_FALSE(b.spriteRenderer->enabled());  // no switch left on it
    SpriteToMeshRendererManager::ShowAsMeshes(list);
    EXPECT_TRUE(ShowsMesh(a));
    EXPECT_TRUE(ShowsMesh(persistent));
    EXPECT_EQ(a.shown, (std::vector<bool>{true, false, true}));
}

TEST_F(SpriteToMeshTest, TheFormsWithoutAListScanFirst) {
    SpriteObject& a = MakeActive("a");
    SpriteToMeshRendererManager::ShowAsSprites();
    SpriteObject& late = MakeActive("late");  // made after the first switch
    EXPECT_TRUE(ShowsSprite(a));
    SpriteToMeshRendererManager::ShowAsSprites();
    EXPECT_TRUE(ShowsSprite(late));
    SpriteToMeshRendererManager::ShowAsMeshes();
    EXPECT_TRUE(ShowsMesh(a));
    EXPECT_TRUE(ShowsMesh(late));
}

}  // namespace

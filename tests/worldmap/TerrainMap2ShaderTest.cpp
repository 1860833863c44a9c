/*
 * Checks which texture a component leaves in the shader global `_TerrainMap` once it has run for a
 * frame. The component is built in three ways: in code with a texture set, by type name with none
 * set, and from a scene loaded out of a bundle. In each case one frame runs before the published
 * global is read back.
 */
#include <gtest/gtest.h>

#include "engine/CatalogFixture.h"
#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Texture2D.h"
#include "engine/addressables/Addressables.h"
#include "engine/render/Shader.h"
#include "worldmap/TerrainMap2Shader.h"

namespace {

using Orvel::Shader;
using Orvel::Texture2D;
namespace AA = Orvel::AddressableAssets;

class TerrainMap2ShaderTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        TerrainMap2Shader::Register();
        // Starting from null means that a texture found later was published during this test.
        Shader::SetGlobalTexture(TerrainMap2Shader::shaderKey, nullptr);
    }
};

TEST_F(TerrainMap2ShaderTest, PublishesTheTerrainMapWhenItStarts) {
    Texture2D* map = Texture2D::Create(8, 8, "terrain");
    auto* obj = Orvel::GameObject::Create("Terrain");
    auto* component = obj->AddComponent<TerrainMap2Shader>();
    component->TerrainMap = map;
    // Adding the component and setting its field publishes nothing by itself; the global changes
    // during the frame that follows.
    EXPECT_EQ(Shader::GetGlobalTexture("_TerrainMap"), nullptr);
    Frames(1);
    EXPECT_EQ(Shader::GetGlobalTexture("_TerrainMap"), map);
}

TEST_F(TerrainMap2ShaderTest, PublishesBlackWithoutATerrainMap) {
    auto* obj = Orvel::GameObject::Create("Terrain");
    Orvel::ComponentFactory::Create(obj, TerrainMap2Shader::TypeName);
    Frames(1);
    Texture2D* published = Shader::GetGlobalTexture("_TerrainMap");
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published, Texture2D::blackTexture());
}

TEST_F(TerrainMap2ShaderTest, TakesTheTerrainMapFromASceneFile) {
    Texture2D* pixels = Texture2D::Create(2, 2, "terrain");
    AddBundle("world.bundle", {{"terrain.png", Png(*pixels)},
                               {"world.scene.json",
                                R"({"name": "World", "roots": [{"name": "Terrain", "components": [
                     {"type": "TerrainMap2Shader",
                      "fields": {"TerrainMap": {"asset": "Assets/World/terrain.png"}}}]}]})"}});
    // The source texture is gone once its PNG is in the bundle, so the 2-wide texture published
    // below has to be the loaded one.
    Orvel::Object::DestroyImmediate(pixels);
    assets_.push_back(
        {"Assets/World/terrain.png", "Texture2D", "world.bundle", "terrain.png", {}, {}});
    assets_.push_back(
        {"Assets/World/World.scene", "Scene", "world.bundle", "world.scene.json", {}, {}});
    WriteCatalog();
    auto load = AA::Addressables::LoadSceneAsync("Assets/World/World.scene");
    Pump(load);
    ASSERT_EQ(load.Status(), AA::AsyncOperationStatus::Succeeded) << load.OperationExceptionText();
    Frames(1);
    Texture2D* published = Shader::GetGlobalTexture("_TerrainMap");
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->GetName(), "terrain");
    EXPECT_EQ(published->width(), 2);
    // The handle is released last, after the checks have finished reading the loaded texture.
    AA::Addressables::Release(load);
}

}  // namespace

/*
 * Drives one image object through its cycle: setters mark the mesh or material dirty, Update
 * rebuilds what is marked, and the result is read back from the mesh filter and renderer. The
 * fixture supplies a textured sprite region and a fresh graphics object for each test. Further
 * tests cover alpha changes that bypass the rebuild, a caller's own material in place of the
 * manager's, and the clamping of colour bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/render/MeshFilter.h"
#include "mapui/BlendMode.h"
#include "mapui/MaterialManager.h"
#include "mapui/NGraphics.h"
#include "mapui/NTexture.h"
#include "mapui/ShaderConfig.h"
#include "mapui/VertexBuffer.h"

using MapUI::NGraphics;
using MapUI::NTexture;
using MapUI::VertexBuffer;
using Orvel::Color;

namespace {

// Mesh colours are read back as floats, so they are compared as bytes. Halves round away from
// zero: 0.5 gives 127.5 and so 128.
int Byte(float channel) {
    return static_cast<int>(std::lround(channel * 255));
}

// Adds nothing: an image whose geometry is empty.
struct EmptyFactory final : MapUI::IMeshFactory {
    void OnPopulateMesh(VertexBuffer&) override {}
};

class NGraphicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        obj = Orvel::GameObject::Create("icon");
        filter = obj->AddComponent<Orvel::MeshFilter>();
        renderer = obj->AddComponent<Orvel::MeshRenderer>();
        atlas = Orvel::Texture2D::Create(64, 32, "atlas");
        sprite = Orvel::Sprite::Create(atlas, {16, 0, 16, 8}, {0.5f, 0.5f});
        texture = std::make_shared<NTexture>(sprite);
        // Comes after both components are added, because the constructor throws when the filter or
        // the renderer is missing.
        graphics = std::make_unique<NGraphics>(obj->transform());
    }
    void TearDown() override {
        // The graphics object was handed the texture as a raw pointer, so it goes first, and both
        // go before the base fixture tears the engine down.
        graphics.reset();
        texture.reset();
        EngineTest::TearDown();
    }
    // Looks the mesh up on each call and needs the filter to have one, which constructing the
    // graphics object ensures.
    Orvel::Mesh& mesh() const { return *filter->sharedMesh(); }

    Orvel::GameObject* obj = nullptr;
    Orvel::MeshFilter* filter = nullptr;
    Orvel::MeshRenderer* renderer = nullptr;
    Orvel::Texture2D* atlas = nullptr;
    Orvel::Sprite* sprite = nullptr;
    std::shared_ptr<NTexture> texture;
    std::unique_ptr<NGraphics> graphics;
};

TEST_F(NGraphicsTest, ConstructionSetsUpTheRendererOnTheMap2DLayerWithADynamicMesh) {
    EXPECT_EQ(renderer->sortingLayerName(), "Map2D");
    EXPECT_EQ(renderer->sortingLayerID(), Orvel::SortingLayer::NameToID("Map2D"));
    EXPECT_EQ(renderer->shadowCastingMode, Orvel::ShadowCastingMode::Off);
    EXPECT_FALSE(renderer->receiveShadows);
    EXPECT_EQ(renderer->reflectionProbeUsage, Orvel::ReflectionProbeUsage::Off);
    ASSERT_NE(filter->sharedMesh(), nullptr);
    EXPECT_EQ(filter->sharedMesh(), graphics->mesh());
    EXPECT_TRUE(mesh().isDynamic());
    EXPECT_EQ(graphics->shader(), MapUI::ShaderConfig::imageShader);
    // The graphics object is its own default factory, which is why a later test restores the plain
    // quad by passing the object itself.
    EXPECT_EQ(graphics->meshFactory(), graphics.get());
}

TEST_F(NGraphicsTest, AnObjectWithoutFilterOrRendererIsRefused) {
    Orvel::GameObject* bare = Orvel::GameObject::Create("bare");
    EXPECT_THROW(NGraphics{bare->transform()}, std::invalid_argument);
    // With the filter present the only thing lacking is the renderer, so this shows that each of
    // the two is required.
    bare->AddComponent<Orvel::MeshFilter>();
    EXPECT_THROW(NGraphics{bare->transform()}, std::invalid_argument);
}

TEST_F(NGraphicsTest, UpdateUploadsTheQuadAndTakesTheManagersMaterial) {
    graphics->SetTexture(texture.get());
    graphics->SetContentRect({-8, -4, 16, 8});
    graphics->SetColor({1, 0.5f, 0, 1});
    graphics->SetSortingOrder(301);
    graphics->Update();

    ASSERT_EQ(mesh().vertexCount(), 4);
    // Corners run top-left, bottom-left, bottom-right, top-right with y upwards: the rectangle
    // starts at (-8, -4) and is 16 x 8, so it spans x -8..8 and y -4..4. The UV table follows the
    // same order.
    const Orvel::Vector3 at[] = {{-8, 4, 0}, {-8, -4, 0}, {8, -4, 0}, {8, 4, 0}};
    // The region (16, 0, 16, 8) of 64 x 32: u 0.25..0.5, v 0..0.25.
    const Orvel::Vector2 uv[] = {{0.25f, 0.25f}, {0.25f, 0}, {0.5f, 0}, {0.5f, 0.25f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh().vertices()[i], at[i]);
        EXPECT_EQ(mesh().uv()[i], uv[i]);
        const Color c = mesh().colors()[i];
        EXPECT_EQ(Byte(c.r), 255);
        EXPECT_EQ(Byte(c.g), 128) << "0.5 rounds to 128";
        EXPECT_EQ(Byte(c.b), 0);
        EXPECT_EQ(Byte(c.a), 255);
    }
    EXPECT_EQ(mesh().GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    MapUI::MaterialManager* manager = texture->GetMaterialManager(MapUI::ShaderConfig::imageShader);
    // Compared by pointer: the same arguments must yield the very material that Update took, not
    // an equal copy.
    Orvel::Material* expected = manager->GetMaterial(0, MapUI::BlendMode::Normal, 0);
    EXPECT_EQ(graphics->material(), expected);
    EXPECT_EQ(renderer->sharedMaterial(), expected);
    EXPECT_EQ(renderer->sortingOrder(), 301);
    EXPECT_FALSE(graphics->meshDirty());
    EXPECT_FALSE(graphics->materialDirty());
}

TEST_F(NGraphicsTest, ARebuildBorrowsAPooledBufferAndGivesItBack) {
    graphics->SetTexture(texture.get());
    graphics->SetContentRect({0, 0, 4, 4});
    graphics->Update();
    // Counted after the first Update, when the buffer is back in the pool. A rebuild that kept its
    // buffer would lower the count, and one that added a new buffer would raise it.
    const size_t pooled = VertexBuffer::pooledCount();
    ASSERT_GE(pooled, 1u);
    // The first Update cleared the flag, so without this the second would have nothing to rebuild.
    graphics->SetMeshDirty();
    graphics->Update();
    EXPECT_EQ(VertexBuffer::pooledCount(), pooled);
}

TEST_F(NGraphicsTest, NoTextureOrAnEmptyFactoryClearsTheMesh) {
    graphics->SetTexture(texture.get());
    graphics->SetContentRect({0, 0, 4, 4});
    graphics->Update();
    ASSERT_EQ(mesh().vertexCount(), 4);

    // Lives on the stack while the graphics object lasts until TearDown, so the factory must be
    // replaced before the test ends.
    EmptyFactory empty;
    graphics->SetMeshFactory(&empty);
    EXPECT_TRUE(graphics->meshDirty()) << "a new factory marks the mesh";
    graphics->Update();
    EXPECT_EQ(mesh().vertexCount(), 0);

    // Fills the mesh again, so that removing the texture has something to clear.
    graphics->SetMeshFactory(graphics.get());
    graphics->Update();
    ASSERT_EQ(mesh().vertexCount(), 4);
    graphics->SetTexture(nullptr);
    graphics->Update();
    EXPECT_EQ(mesh().vertexCount(), 0);
    EXPECT_EQ(graphics->material(), nullptr);

    // The texture is back but there is no factory: Update must cope with the null and leave the
    // mesh empty.
    graphics->SetMeshFactory(nullptr);
    graphics->SetTexture(texture.get());
    graphics->Update();
    EXPECT_EQ(mesh().vertexCount(), 0);
}

TEST_F(NGraphicsTest, SettingTheSameTextureMarksNothing) {
    graphics->SetTexture(texture.get());
    graphics->Update();
    graphics->SetTexture(texture.get());
    EXPECT_FALSE(graphics->meshDirty());
    EXPECT_FALSE(graphics->materialDirty());
    // Even an unchanged rectangle marks the mesh, unlike an unchanged texture.
    graphics->SetContentRect(graphics->contentRect());
    EXPECT_TRUE(graphics->meshDirty()) << "the content rectangle always marks";
}

TEST_F(NGraphicsTest, AlphaScalesEveryVertexAtTheRebuildOrAtOnce) {
    struct Case {
        float alpha;
        int expected;
    };
    // The factor is clamped to 0..1 and NaN counts as 0. The product is cut, not rounded: 255 *
    // 0.5 = 127.5 gives 127.
    const Case cases[] = {{0.5f, 127}, {1, 255}, {0, 0},
                          {2.5f, 255}, {-1, 0},  {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        // Deferred: a rebuild is pending, so the vertices wait for it.
        graphics->SetTexture(texture.get());
        graphics->SetContentRect({0, 0, 4, 4});
        graphics->SetColor({0.2f, 0.4f, 0.6f, 1});
        // Undoes the previous case's alpha, so that the vertices start from 255 again.
        graphics->ChangeAlpha(1, false);
        graphics->Update();
        graphics->SetMeshDirty();
        graphics->ChangeAlpha(c.alpha, true);
        EXPECT_EQ(Byte(mesh().colors()[0].a), 255) << "nothing before the rebuild";
        graphics->Update();
        for (const Color& color : mesh().colors()) EXPECT_EQ(Byte(color.a), c.expected);

        // At once: no rebuild pending.
        graphics->ChangeAlpha(1, false);
        // Returns to 255 even after a case that left 0 in the vertices, so the factor applies to
        // the colour's own alpha and not to the last scaled value.
        EXPECT_EQ(Byte(mesh().colors()[0].a), 255);
        graphics->ChangeAlpha(c.alpha, false);
        for (const Color& color : mesh().colors()) {
            EXPECT_EQ(Byte(color.a), c.expected);
            EXPECT_EQ(Byte(color.g), 102) << "colour channels stay";
        }
    }
}

TEST_F(NGraphicsTest, ImmediateAlphaScalesTheColoursOwnAlpha) {
    graphics->SetTexture(texture.get());
    graphics->SetColor({1, 1, 1, 0.5f});  // 128 as a byte
    graphics->Update();
    // 128 * 0.5 = 64, whereas scaling from full opacity would give 127.
    graphics->ChangeAlpha(0.5f, false);
    EXPECT_EQ(Byte(mesh().colors()[0].a), 64);
}

TEST_F(NGraphicsTest, ACustomMaterialDrawsWithTheTexturesPicture) {
    graphics->SetTexture(texture.get());
    Orvel::Material* custom = Orvel::Material::Create("Custom/Shader", "custom");
    // Takes effect without an Update: the renderer gets the material at once, and the texture set
    // before it becomes the material's main texture.
    graphics->SetMaterial(custom);
    EXPECT_EQ(renderer->sharedMaterial(), custom);
    EXPECT_EQ(custom->mainTexture(), atlas);
    graphics->Update();
    EXPECT_EQ(graphics->material(), custom) << "the manager does not take over";
    EXPECT_EQ(renderer->sharedMaterial(), custom);
}

TEST(ColorBytesTest, ChannelsAreClampedAndRounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MapUI::ToColor32({0.5f, 1.5f, -1, nan}), (Orvel::Color32{128, 255, 0, 0}));
    // Cuts 127.5 down to 127, while the colour conversion above rounds the same half up to 128.
    EXPECT_EQ(MapUI::ScaleAlpha(255, 0.5f), 127);
    // The factor is limited to 1 before multiplying. Unclamped, 200 * 9 = 1800 would wrap to 8 in
    // a byte, and capping only the product would give 255.
    EXPECT_EQ(MapUI::ScaleAlpha(200, 9), 200) << "never wraps";
    EXPECT_EQ(MapUI::ScaleAlpha(200, nan), 0);
}

}  // namespace

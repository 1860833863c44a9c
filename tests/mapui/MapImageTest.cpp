/*
 * Follows whole images through the manager: sprites are wrapped and given materials, the rebuild
 * pass writes the meshes, and later changes go either straight into the mesh or into the next
 * rebuild. A test usually makes an image, runs a frame, changes something and reads the mesh's
 * colours or vertices. Whether a frame lies between change and check is part of what is tested.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapUIFixture.h"
#include "engine/render/Shader.h"
#include "mapui/NGraphics.h"
#include "mapui/NTexture.h"

namespace {

using MapUI::MapImage;

class MapImageTest : public MapUITest {
protected:
    void SetUp() override {
        MapUITest::SetUp();
        MakeManager();
        atlas_ = Atlas();
    }
    // A new image in the world container with the sprite (none: no sprite).
    MapImage* Shown(Orvel::Sprite* sprite, Orvel::Vector2 size = {0, 0}) {
        // The counter gives each image in a test its own name.
        MapImage* image = Image(world_, "image" + std::to_string(++count_));
        image->size = size;
        // Size and sprite are written to the fields directly, before the image joins the
        // container, so the setters and their rules stay out of the set-up.
        image->curSprite = sprite;
        manager_->RootContainerAddChild(image);
        return image;
    }
    // Returns one value per vertex, so comparing with four equal numbers also checks that the mesh
    // is a single quad.
    static std::vector<int> Alphas(const MapImage* image) {
        std::vector<int> alphas;
        for (const Orvel::Color& c : image->graphics->mesh()->colors()) alphas.push_back(Alpha8(c));
        return alphas;
    }

    Orvel::Texture2D* atlas_ = nullptr;
    int count_ = 0;
};

TEST_F(MapImageTest, ImagesOnOneAtlasShareOneRootWrapperAndOneMaterial) {
    Orvel::Sprite* ok = SpriteOf(atlas_, {0, 0, 16, 16});
    Orvel::Sprite* no = SpriteOf(atlas_, {16, 0, 16, 16});
    // The order counts: the first wrapper asked for on a texture becomes the root, and later ones
    // point to it.
    const auto okWrapper = manager_->GetNTexture(ok);
    EXPECT_EQ(manager_->GetNTexture(ok), okWrapper) << "one wrapper per sprite";
    const auto noWrapper = manager_->GetNTexture(no);
    EXPECT_NE(noWrapper, okWrapper);
    EXPECT_EQ(noWrapper->root(), okWrapper.get());
    EXPECT_EQ(okWrapper->root(), okWrapper.get());
    EXPECT_EQ(noWrapper->GetMaterialManager("ZENDRI/UI/MapUI"),
              okWrapper->GetMaterialManager("ZENDRI/UI/MapUI"));

    MapImage* first = Shown(ok);
    MapImage* second = Shown(no);
    // A second call of Atlas makes another texture, so this image cannot share the material
    // although its sprite rectangle is the same.
    MapImage* elsewhere = Shown(SpriteOf(Atlas(), {0, 0, 16, 16}));
    Frame();
    Orvel::Material* shared = first->material();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(second->material(), shared);
    EXPECT_NE(elsewhere->material(), shared);
    EXPECT_EQ(shared->shaderName(), "ZENDRI/UI/MapUI");
    EXPECT_EQ(shared->mainTexture(), atlas_);
    // One root for each of the two textures, one wrapper for each of the three sprites; asking
    // twice for the same sprite added none.
    EXPECT_EQ(manager_->_textureRootMgr.size(), 2u);
    EXPECT_EQ(manager_->_textureMgr.size(), 3u);
}

TEST_F(MapImageTest, TheFirstSpriteGivesAnImageOfWidthZeroItsNativeSize) {
    MapImage* image = Shown(nullptr);
    Frame();
    image->SetImage(SpriteOf(atlas_, {0, 0, 20.7f, 12}), false);
    // The native width of 20.7 is cut down to 20, not rounded to 21.
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->size, (Orvel::Vector2{20, 12}));
    EXPECT_EQ(image->contentRect(), (Orvel::Rect{-10, -6, 20, 12}));
    // A sized image keeps its size unless asked.
    image->SetImage(SpriteOf(atlas_, {0, 0, 30, 30}), false);
    EXPECT_EQ(image->GetWidth(), 20);
    image->SetImage(SpriteOf(atlas_, {0, 0, 40, 10}), true);
    EXPECT_EQ(image->GetWidth(), 40);
    Frame();
    EXPECT_EQ(image->graphics->mesh()->vertexCount(), 4);
}

TEST_F(MapImageTest, SettingTheSpriteShownQueuesNothing) {
    Orvel::Sprite* sprite = SpriteOf(atlas_, {0, 0, 8, 8});
    MapImage* image = Shown(sprite);
    Frame();
    // True asks for the native size, but the sprite is the one already shown, so the call ends
    // before anything is marked dirty.
    image->SetImage(sprite, true);
    EXPECT_FALSE(image->contentDirty());
    EXPECT_TRUE(manager_->_updateContents.empty());
    EXPECT_THROW(image->SetImage(nullptr, false), std::invalid_argument);
}

TEST_F(MapImageTest, AlphaHalfOnAWhiteImageAtOnceAndDeferred) {
    MapImage* image = Shown(SpriteOf(atlas_, {0, 0, 8, 8}));
    Frame();
    ASSERT_EQ(Alphas(image), std::vector<int>(4, 255));

    image->SetAlpha(0.5f);
    // No frame has run since SetAlpha: with no rebuild pending, the colours in the mesh are
    // replaced directly. 255 * 0.5 = 127.5 is cut down to 127, and red stays at 1 because alpha is
    // not multiplied into the colour.
    EXPECT_EQ(Alphas(image), std::vector<int>(4, 127)) << "rewritten at once";
    for (const Orvel::Color& c : image->graphics->mesh()->colors()) EXPECT_EQ(c.r, 1.0f);

    image->SetAlpha(1);
    image->SetColor(1, 1, 1, 1);  // a rebuild is queued now
    image->SetAlpha(0.5f);
    // With a rebuild already queued the mesh keeps its old alpha, and the new value appears only
    // after the frame.
    EXPECT_EQ(Alphas(image), std::vector<int>(4, 255)) << "left for the rebuild";
    Frame();
    EXPECT_EQ(Alphas(image), std::vector<int>(4, 127));
}

TEST_F(MapImageTest, AlphaFactorsAreClampedBeforeTheyScale) {
    MapImage* image = Shown(SpriteOf(atlas_, {0, 0, 8, 8}));
    Frame();
    struct Row {
        float factor;
        int alpha;
    };
    // The factor is clamped to 0..1 and NaN counts as 0. The last row shows the cut: 255 * 0.25 =
    // 63.75 becomes 63.
    const Row rows[] = {{2.0f, 255},
                        {-1.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 255},
                        {0.25f, 63}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.factor);
        image->SetAlpha(row.factor);
        EXPECT_EQ(Alphas(image), std::vector<int>(4, row.alpha));
        // Setting the same white again still queues a rebuild, so each factor is checked on both
        // routes: the direct rewrite and the rebuilt mesh.
        image->SetColor(1, 1, 1, 1);
        Frame();
        EXPECT_EQ(Alphas(image), std::vector<int>(4, row.alpha)) << "after a rebuild";
    }
}

TEST_F(MapImageTest, ContainersFadeTheirWholeTree) {
    Orvel::GameObject* entity = Child(world_, "entity");
    auto* visual = entity->AddComponent<MapUI::Container>();
    MapImage* a = Image(entity, "a");
    a->curSprite = SpriteOf(atlas_, {0, 0, 8, 8});
    Orvel::GameObject* nested = Child(entity, "nested");
    nested->AddComponent<MapUI::Container>();
    MapImage* b = Image(nested, "b");
    b->curSprite = SpriteOf(atlas_, {8, 0, 8, 8});
    // Only the outer container is added; both images are reached through the object tree below it.
    manager_->RootContainerAddChild(visual);
    Frame();
    visual->SetChildAlpha(0.5f);
    EXPECT_EQ(Alphas(a), std::vector<int>(4, 127));
    // b sits under a container of its own, so the fade has to pass through nested containers, and
    // it does so without another frame.
    EXPECT_EQ(Alphas(b), std::vector<int>(4, 127));
}

TEST_F(MapImageTest, ColoursReachTheVerticesInLinearSpace) {
    MapImage* image = Shown(SpriteOf(atlas_, {0, 0, 8, 8}));
    image->SetColor(0.5f, 1, 0, 0.5f);
    Frame();
    const Orvel::Color c = image->graphics->mesh()->colors().at(0);
    EXPECT_EQ(std::lround(c.r * 255), 55);  // 0.5 in gamma space is 0.214 in linear space
    EXPECT_EQ(std::lround(c.g * 255), 255);
    EXPECT_EQ(std::lround(c.b * 255), 0);
    // Here 0.5 ends as 128, while the same value through SetAlpha gives 127.
    EXPECT_EQ(Alpha8(c), 128) << "alpha is not converted";
}

TEST_F(MapImageTest, IsContainPointIncludesLeftAndBottomEdgesOnly) {
    MapImage* image = Shown(nullptr, {100, 40});
    struct Row {
        float x, y;
        bool inside;
    };
    // With the centre as pivot, the rectangle runs from -50 to 50 and from -20 to 20. Leaving out
    // the right and upper edges means that a point where two widgets touch belongs to one of them
    // only. No sprite is needed: the size decides.
    const Row rows[] = {{-50, -20, true},       {50, 0, false},      {0, 20, false},
                        {49.99f, 19.99f, true}, {-50.01f, 0, false}, {0, -20.01f, false},
                        {50, 20, false},        {0, 0, true}};
    for (const Row& row : rows)
        EXPECT_EQ(image->IsContainPoint(row.x, row.y, 99), row.inside) << row.x << ", " << row.y;
}

TEST_F(MapImageTest, AFillAmountOnAnImageWithoutFillIsStoredButDrawsWhole) {
    MapImage* image = Shown(SpriteOf(atlas_, {0, 0, 10, 10}));
    Frame();
    EXPECT_EQ(image->fillAmount(), 0.0f);
    EXPECT_EQ(image->fillMethod(), MapUI::FillMethod::None);
    image->SetFillAmount(0.3f);
    EXPECT_EQ(image->fillAmount(), 0.3f);
    EXPECT_TRUE(image->contentDirty());
    Frame();
    const auto& vertices = image->graphics->mesh()->vertices();
    ASSERT_EQ(vertices.size(), 4u);
    float xMax = -1e9f;
    for (const auto& v : vertices) xMax = std::max(xMax, v.x);
    // The right edge stays at 10 / 2 = 5; a horizontal fill of 0.3 would have ended at -5 + 3 =
    // -2.
    EXPECT_EQ(xMax, 5.0f);
    image->SetFillMethod(MapUI::FillMethod::None);
    EXPECT_EQ(image->fillMethod(), MapUI::FillMethod::None);
}

TEST_F(MapImageTest, AnImageWithoutSpriteHasNoMaterialAndNoMesh) {
    MapImage* image = Shown(nullptr, {10, 10});
    // The frame matters: even after a rebuild pass, the image has neither material nor vertices.
    Frame();
    EXPECT_EQ(image->material(), nullptr);
    EXPECT_EQ(image->graphics->mesh()->vertexCount(), 0);
}

TEST_F(MapImageTest, AGroupIdAboveZeroIsTheSortingOrderFromInit) {
    MapImage* image = Image(world_, "badge");
    // Both fields are set before the image is added, since adding it fixes the order; no frame is
    // run. The group id of 5 wins over the render order of 9.
    image->groupId = 5;
    image->renderOrder = 9;
    manager_->RootContainerAddChild(image);
    EXPECT_EQ(image->RenderingOrder(), 5);
    EXPECT_EQ(image->GroupId(), 5);
}

}  // namespace

/*
 * Checks how a UI graphic gets from component state to an entry in its canvas's draw list. A
 * change marks the graphic dirty, and the next frame or a forced update settles its layout, fills
 * its mesh, runs mesh effects and hands over mesh, material and texture. The tests change a
 * property, run an update and read the list, often through OnlyItem. A plain rectangle's mesh runs
 * bottom left, top left, top right, bottom right, so corners 0 and 2 are enough to know where it
 * lies.
 */
#include "engine/ui/Graphic.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Material.h"
#include "engine/Sprite.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/CanvasFixture.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace Orvel;

namespace {

// Moves every vertex of the triangle stream to the right.
class ShiftEffect final : public BaseMeshEffect {
public:
    void ModifyMesh(VertexHelper& vh) override {
        // The stream holds three full vertices per triangle, so a quad's four corners arrive as
        // six. Handing it back replaces what the helper held and numbers the vertices 0 to 5, with
        // none shared between the triangles.
        std::vector<UIVertex> stream;
        vh.GetUIVertexStream(stream);
        for (UIVertex& v : stream) v.position.x += shift;
        vh.AddUIVertexTriangleStream(stream);
    }
    void SetShift(float s) {
        shift = s;
        // Without this the new shift would go unseen, as a graphic keeps its mesh until it is
        // marked dirty.
        SetGraphicDirty();
    }
    float shift = 10;
};

// Keeps vertex order and duplicates, so the expected lists check the order of the corners as well
// as their place.
std::vector<float> Xs(const CanvasDrawItem& item) {
    std::vector<float> xs;
    for (const Vector3& p : item.mesh.positions) xs.push_back(p.x);
    return xs;
}

}  // namespace

class GraphicTest : public CanvasFixture {
protected:
    const CanvasDrawItem& OnlyItem() {
        // EXPECT only records a wrong count and goes on; at() then throws if the list is empty.
        // The returned reference points into the canvas's list, so tests ask again after an update
        // instead of holding on to it.
        EXPECT_EQ(canvas->drawList().size(), 1u);
        return canvas->drawList().at(0);
    }
};

TEST_F(GraphicTest, AGraphicWakesAsAUIObjectWithARenderer) {
    GameObject* obj = GameObject::Create("plain");
    obj->transform()->SetParent(canvas->transform(), false);
    auto* image = obj->AddComponent<Image>();
    EXPECT_NE(image->rectTransform(), nullptr);
    EXPECT_NE(image->canvasRenderer(), nullptr);
    EXPECT_EQ(image->canvas(), canvas);
    // Depth is -1 until the graphic is first drawn; the frame then gives the only graphic on the
    // canvas depth 0.
    EXPECT_EQ(image->depth(), -1);
    Frames(1);
    EXPECT_EQ(image->depth(), 0);
}

TEST_F(GraphicTest, AColourChangeRepopulatesOncePerFrame) {
    auto* image = Make<Image>("image");
    Frames(1);
    EXPECT_EQ(image->meshRebuildCount(), 1);
    // Idle frames leave the count alone, as a clean graphic is skipped.
    Frames(2);
    EXPECT_EQ(image->meshRebuildCount(), 1);

    // Three changes before one frame cost a single rebuild, and the mesh carries the last colour.
    image->SetColor({0, 0, 1, 1});
    image->SetColor({0, 1, 0, 1});
    image->SetColor({0, 1, 0, 0.5f});
    EXPECT_TRUE(image->verticesDirty());
    Frames(1);
    EXPECT_EQ(image->meshRebuildCount(), 2);
    EXPECT_FALSE(image->verticesDirty());
    EXPECT_EQ(OnlyItem().mesh.colors, std::vector<Color>(4, Color{0, 1, 0, 0.5f}));

    // Setting the colour the image already has does not mark it, so the count stays at 2.
    image->SetColor({0, 1, 0, 0.5f});
    Frames(1);
    EXPECT_EQ(image->meshRebuildCount(), 2);
}

TEST_F(GraphicTest, ForceUpdateCanvasesRebuildsWithoutAFrame) {
    auto* image = Make<Image>("image", {40, 20});
    Canvas::ForceUpdateCanvases();
    // A width of 40 about a centred pivot runs from -20 to 20; after the resize, 60 runs from -30
    // to 30.
    EXPECT_EQ(Xs(OnlyItem()), (std::vector<float>{-20, -20, 20, 20}));
    image->rectTransform()->SetSizeDelta({60, 20});
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Xs(OnlyItem()), (std::vector<float>{-30, -30, 30, 30}));
    EXPECT_EQ(image->meshRebuildCount(), 2);
}

TEST_F(GraphicTest, MeshEffectsRewriteTheTriangleStream) {
    auto* image = Make<Image>("image", {20, 20});
    auto* effect = image->gameObject()->AddComponent<ShiftEffect>();
    Frames(1);
    // The image spans -10 to 10 and the shift of 10 moves it to 0 to 20. The six values follow two
    // triangles: bottom left, top left, top right, then top right, bottom right, bottom left.
    EXPECT_EQ(Xs(OnlyItem()), (std::vector<float>{0, 0, 20, 20, 20, 0}));
    EXPECT_EQ(OnlyItem().mesh.indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    effect->SetShift(-10);
    Frames(1);
    EXPECT_EQ(Xs(OnlyItem()), (std::vector<float>{-20, -20, 0, 0, 0, -20}));

    // Switching the effect off marks the graphic too: the third rebuild brings back the four plain
    // corners.
    effect->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Xs(OnlyItem()), (std::vector<float>{-10, -10, 10, 10}));
    EXPECT_EQ(image->meshRebuildCount(), 3);
}

TEST_F(GraphicTest, MaterialDefaultsAndChanges) {
    auto* image = Make<Image>("image");
    Material* standard = Graphic::defaultGraphicMaterial();
    EXPECT_EQ(standard->shaderName(), "UI/Default");
    EXPECT_EQ(image->material(), standard);

    Material* own = Material::Create("UI/Custom");
    Texture2D* texture = Texture2D::Create(4, 4);
    own->SetMainTexture(texture);
    image->SetMaterial(own);
    Frames(1);
    EXPECT_EQ(OnlyItem().material, own);
    // The image has no sprite, so the texture drawn is the main texture of its material.
    EXPECT_EQ(OnlyItem().texture, texture);

    // The fallback needs no frame: the getter itself has to notice that the material it was given
    // is gone.
    Object::DestroyImmediate(own);
    EXPECT_EQ(image->material(), standard);
}

TEST_F(GraphicTest, DisabledAndDestroyedGraphicsLeaveTheList) {
    auto* image = Make<Image>("image");
    Frames(1);
    ASSERT_EQ(canvas->drawList().size(), 1u);
    image->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(canvas->drawList().empty());
    // Leaving the list is not enough; the renderer's own mesh is emptied as well, and enabling the
    // image fills it again.
    EXPECT_TRUE(image->canvasRenderer()->mesh().empty());
    image->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(OnlyItem().mesh.positions.size(), 4u);
    Object::Destroy(image->gameObject());
    Frames(2);
    EXPECT_TRUE(canvas->drawList().empty());
}

TEST_F(GraphicTest, PreserveAspectPlacesTheSpriteByThePivot) {
    Sprite* square = Sprite::Create(Texture2D::Create(32, 32), {0, 0, 32, 32}, {0.5f, 0.5f});
    auto* image = Make<Image>("image", {200, 100});
    image->SetSprite(square);
    image->SetPreserveAspect(true);
    struct Case {
        Vector2 pivot;
        Vector2 size;
        float xMin, yMin, xMax, yMax;
    };
    // The square sprite is drawn 100 by 100, the largest square that fits, and the pivot decides
    // where the spare room goes. With pivot {1, 1} the rect spans -200 to 0 in x and the sprite
    // keeps to its right end, -100 to 0. In the last row the spare 200 is height, and a pivot y of
    // 0 puts the sprite at the bottom, 0 to 100.
    const Case cases[] = {
        {{0.5f, 0.5f}, {200, 100}, -50, -50, 50, 50},
        {{0, 0}, {200, 100}, 0, 0, 100, 100},
        {{1, 1}, {200, 100}, -100, -100, 0, 0},
        {{0.5f, 0}, {100, 300}, -50, 0, 50, 100},
    };
    for (const Case& c : cases) {
        image->rectTransform()->SetPivot(c.pivot);
        image->rectTransform()->SetSizeDelta(c.size);
        Frames(1);
        const std::vector<Vector3>& p = OnlyItem().mesh.positions;
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[0], (Vector3{c.xMin, c.yMin, 0})) << c.pivot.x << "," << c.pivot.y;
        EXPECT_EQ(p[2], (Vector3{c.xMax, c.yMax, 0})) << c.pivot.x << "," << c.pivot.y;
    }
    // Sliced images stretch over the whole rect.
    image->SetType(Image::Type::Sliced);
    // Size and pivot are still those of the last row, 100 by 300 about the bottom middle. Preserve
    // aspect is still on too, but has no effect on this type.
    Frames(1);
    EXPECT_EQ(OnlyItem().mesh.positions[0], (Vector3{-50, 0, 0}));
    EXPECT_EQ(OnlyItem().mesh.positions[2], (Vector3{50, 300, 0}));
}

TEST_F(GraphicTest, ImagesPreferTheirSpritesSizeInCanvasUnits) {
    Texture2D* texture = Texture2D::Create(64, 32);
    auto* image = Make<Image>("image");
    RectTransform* rt = image->rectTransform();
    EXPECT_EQ(LayoutUtility::GetPreferredSize(rt, 0), 0);

    struct Case {
        float spritePixelsPerUnit;
        float canvasPixelsPerUnit;
        Image::Type type;
        Vector2 preferred;
    };
    // The preferred size is sprite pixels times the canvas's pixels per unit over the sprite's: 64
    // * 100 / 200 = 32 in the second row and 64 * 50 / 100 = 32 in the third. The sliced image
    // asks for nothing.
    const Case cases[] = {
        {100, 100, Image::Type::Simple, {64, 32}},
        {200, 100, Image::Type::Simple, {32, 16}},
        {100, 50, Image::Type::Simple, {32, 16}},
        {100, 100, Image::Type::Sliced, {0, 0}},
    };
    for (const Case& c : cases) {
        image->SetSprite(
            Sprite::Create(texture, {0, 0, 64, 32}, {0.5f, 0.5f}, c.spritePixelsPerUnit));
        canvas->SetReferencePixelsPerUnit(c.canvasPixelsPerUnit);
        image->SetType(c.type);
        EXPECT_EQ(image->preferredWidth(), c.preferred.x) << c.spritePixelsPerUnit;
        EXPECT_EQ(image->preferredHeight(), c.preferred.y) << c.spritePixelsPerUnit;
        // Axis 0 is width and 1 is height. No frame runs in this loop, so the sizes have to be
        // current as soon as a setter returns.
        EXPECT_EQ(LayoutUtility::GetPreferredSize(rt, 0), c.preferred.x);
        EXPECT_EQ(LayoutUtility::GetPreferredSize(rt, 1), c.preferred.y);
    }
}

TEST_F(GraphicTest, ARawImageDrawsThePartOfItsTextureNamedByItsUVRect) {
    Texture2D* texture = Texture2D::Create(8, 8);
    auto* raw = Make<RawImage>("raw", {10, 10});
    raw->SetTexture(texture);
    // Given as x, y, width and height, so it covers u from 0.5 to 1 and v from 0.25 to 0.75.
    raw->SetUVRect({0.5f, 0.25f, 0.5f, 0.5f});
    Frames(1);
    EXPECT_EQ(OnlyItem().texture, texture);
    EXPECT_EQ(OnlyItem().mesh.uvs,
              (std::vector<Vector2>{{0.5f, 0.25f}, {0.5f, 0.75f}, {1, 0.75f}, {1, 0.25f}}));
}

TEST_F(GraphicTest, AGraphicInALayoutIsMeshedForTheRectTheLayoutGaveItInTheSameFrame) {
    RectTransform* column = MakeRect("column", {100, 300});
    column->gameObject()->AddComponent<VerticalLayoutGroup>();
    auto* first = Make<Image>("first", column, {10, 10});
    auto* second = Make<Image>("second", column, {10, 10});
    // One frame has to do layout first and meshes second. The other way round, the meshes would
    // still be 10 by 10, with corners at 5 instead of 50 and 75.
    Frames(1);
    // Two images without sprites share the column's height between them.
    EXPECT_EQ(first->rectTransform()->rect().size(), (Vector2{100, 150}));
    EXPECT_EQ(second->rectTransform()->rect().size(), (Vector2{100, 150}));
    ASSERT_EQ(canvas->drawList().size(), 2u);
    for (const CanvasDrawItem& item : canvas->drawList()) {
        EXPECT_EQ(item.mesh.positions[0], (Vector3{-50, -75, 0}));
        EXPECT_EQ(item.mesh.positions[2], (Vector3{50, 75, 0}));
    }
}

// A new sprite changes the image's preferred size, so the image marks its
// layout: a column fitted to its content grows in the next frame.
TEST_F(GraphicTest, ANewSpriteMarksTheLayoutItSitsIn) {
    Texture2D* texture = Texture2D::Create(64, 80);
    // Starts at height 10, which neither sprite asks for, so both heights checked below must come
    // from the fitter.
    RectTransform* column = MakeRect("column", {100, 10});
    column->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->gameObject()->AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    auto* image = Make<Image>("image", column);
    image->SetSprite(Sprite::Create(texture, {0, 0, 64, 32}, {0.5f, 0.5f}));
    Frames(1);
    EXPECT_EQ(column->rect().height, 32);

    // Nothing else touches the layout here, so the setter alone has to get the column measured
    // again. The mesh's top edge at 40 is half of the new 80, which shows that the mesh was built
    // after the layout.
    image->SetSprite(Sprite::Create(texture, {0, 0, 64, 80}, {0.5f, 0.5f}));
    Frames(1);
    EXPECT_EQ(column->rect().height, 80);
    EXPECT_EQ(image->rectTransform()->rect().height, 80);
    EXPECT_EQ(OnlyItem().mesh.positions[2].y, 40);
}

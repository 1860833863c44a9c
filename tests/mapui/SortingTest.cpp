/*
 * Runs the map UI sorting pass over small scenes and checks the number it gives each widget. The
 * pass moves widgets back in the collected order, mostly to join others of the same material, but
 * must not carry one past a widget it overlaps. Numbers in the list start at 301, while dynamic
 * group texts are numbered apart from 101. In most tests a scene is built first,
 * SetUiBatchingDirty asks for a pass and the next Frame carries it out. The random test instead
 * sets materials and rectangles on stub widgets and calls DoBatching directly, with Overlaps as
 * its own judge of the result.
 */
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapUIFixture.h"
#include "SdfTextFixture.h"
#include "StubWidget.h"
#include "engine/Material.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kNoAtlas = -1;

// One image of a case: its atlas (kNoAtlas: no sprite, so no material), its
// rectangle, its group id and whether it sits in a hidden container.
struct Widget {
    int atlas;
    Orvel::Rect rect;
    int32_t groupId = -1;
    bool hidden = false;
};

struct SortCase {
    const char* name;
    std::vector<Widget> widgets;
    // Each widget's sorting order after the pass, in the order above.
    std::vector<int32_t> orders;
};

// A, B, C, D stand for four atlas textures; one material each.
constexpr int A = 0, B = 1, C = 2, D = 3;
// The order a hidden or fixed-group image had before the pass.
constexpr int32_t kTemplateOrder = 7;

// In the first case the second A, at x 40 to 50, meets nothing on its way back, so it lands behind
// the first as 302 and B is pushed to 303. At x 25 to 35 it meets B's 20 to 30 and all three stay
// as collected. The P Q R S case shows that a shared material is not required for a move: S meets
// P, stops right behind it as 302, and the two in between go up to 303 and 304. In the last case
// the big image with group id 5 covers the others but blocks nothing, being outside the list.
const std::vector<SortCase> kCases = {
    {"A B A apart: the second A moves behind the first",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {40, 0, 10, 10}}},
     {301, 303, 302}},
    {"the last A overlaps B: collected order stays",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {25, 5, 10, 10}}},
     {301, 302, 303}},
    {"P Q R, then S overlapping only P: S goes right behind P",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {C, {40, 0, 10, 10}}, {D, {5, 5, 10, 10}}},
     {301, 303, 304, 302}},
    {"A, no material, A: the second A passes the image without material",
     {{A, {0, 0, 10, 10}}, {kNoAtlas, {20, 0, 10, 10}}, {A, {40, 0, 10, 10}}},
     {301, 303, 302}},
    {"an image without material still blocks an overlapping one",
     {{A, {0, 0, 10, 10}}, {kNoAtlas, {20, 0, 10, 10}}, {A, {25, 0, 10, 10}}},
     {301, 302, 303}},
    {"touching edges overlap",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {30, 0, 10, 10}}},
     {301, 302, 303}},
    {"touching corners overlap",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {30, 10, 10, 10}}},
     {301, 302, 303}},
    {"a hair apart does not",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {30.01f, 0, 10, 10}}},
     {301, 303, 302}},
    {"a mirrored rectangle overlaps nothing",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {35, 5, -10, 10}}},
     {301, 303, 302}},
    {"a NaN rectangle overlaps nothing",
     {{A, {0, 0, 10, 10}}, {B, {20, 0, 10, 10}}, {A, {kNaN, 0, 10, 10}}},
     {301, 303, 302}},
    {"a hidden subtree is not collected, its shown image keeps its order",
     {{A, {0, 0, 10, 10}}, {B, {40, 0, 10, 10}, -1, true}, {A, {20, 0, 10, 10}}},
     {301, kTemplateOrder, 302}},
    {"group id 5 keeps order 5 and is not in the list",
     {{A, {0, 0, 10, 10}}, {B, {0, 0, 50, 50}, 5}, {C, {20, 0, 10, 10}}, {A, {40, 0, 10, 10}}},
     {301, 5, 303, 302}},
};

// Builds a table case as a live scene. The tests reach images by the index of their widget, so
// Build returns them in table order, hidden ones included.
class SortingTest : public MapUITest {
protected:
    // The case's images under the world container (hidden ones under a
    // hidden container), made before the manager, positioned by their
    // rectangle with the pivot at the lower-left corner.
    std::vector<MapUI::MapImage*> Build(const SortCase& c) {
        Begin();
        Orvel::GameObject* hidden = Child(world_, "hidden", false);
        hidden->AddComponent<MapUI::Container>();
        std::vector<Orvel::Texture2D*> atlases;
        // All four atlases are made even if a case uses fewer, so that the letters A to D can
        // serve directly as indices.
        for (int i = 0; i < 4; ++i) atlases.push_back(Atlas());
        std::vector<MapUI::MapImage*> images;
        for (size_t i = 0; i < c.widgets.size(); ++i) {
            const Widget& w = c.widgets[i];
            MapUI::MapImage* image = Image(w.hidden ? hidden : world_, "w" + std::to_string(i));
            // With the pivot at zero, the local position is the rectangle's corner and the size
            // its extent, so the numbers in the table reach the pass unshifted, negative widths
            // and NaN included.
            image->pivot = {0, 0};
            image->size = {w.rect.width, w.rect.height};
            image->groupId = w.groupId;
            // A value below 301 that the list never hands out: an image that still has it
            // afterwards was not numbered by the pass.
            image->renderOrder = kTemplateOrder;
            image->transform()->SetLocalPosition({w.rect.x, w.rect.y, 0});
            if (w.atlas != kNoAtlas)
                image->curSprite = SpriteOf(atlases[static_cast<size_t>(w.atlas)], {0, 0, 8, 8});
            images.push_back(image);
        }
        Activate();
        return images;
    }
};

TEST_F(SortingTest, ExamplesOfTheRegrouping) {
    for (const SortCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<MapUI::MapImage*> images = Build(c);
        // Build alone does not request a sort. Without this mark the images would keep their
        // template order.
        manager_->SetUiBatchingDirty();
        Frame();
        std::vector<int32_t> orders;
        std::vector<int32_t> drawn;
        // The order is read twice, from the widget and from its mesh renderer, since a number that
        // stays on the widget would not change what is drawn in front.
        for (MapUI::MapImage* image : images) {
            orders.push_back(image->RenderingOrder());
            drawn.push_back(image->graphics->meshRenderer()->sortingOrder());
        }
        EXPECT_EQ(orders, c.orders);
        EXPECT_EQ(drawn, c.orders) << "the renderers draw in the new order";
        // The case's tree goes, and a frame passes, before the next Build starts another, so
        // images of two cases are not sorted together.
        Orvel::Object::DestroyImmediate(map_);
        Frame();
    }
}

// Images 0 and 2 of the first case use different sprites of one atlas. The regrouping can only
// recognise them as a pair if both return the same material pointer, and B's atlas must give
// another.
TEST_F(SortingTest, EveryImageOnOneAtlasSharesTheMaterialTheRegroupingCompares) {
    const std::vector<MapUI::MapImage*> images = Build(kCases[0]);
    Frame();
    ASSERT_NE(images[0]->material(), nullptr);
    EXPECT_EQ(images[0]->material(), images[2]->material());
    EXPECT_NE(images[0]->material(), images[1]->material());
}

// Goes through three passes over one scene: none without a request, one with rectangles from
// before a move, and one after the bounds are marked. The middle pass shows that a request to sort
// does not by itself measure the widgets again.
TEST_F(SortingTest, ThePassRunsOnlyWhenAskedAndNumbersAfreshEachTime) {
    const std::vector<MapUI::MapImage*> images = Build(kCases[0]);
    Frame();
    EXPECT_EQ(images[1]->RenderingOrder(), kTemplateOrder) << "sorting without a request";
    manager_->SetUiBatchingDirty();
    Frame();
    EXPECT_EQ(images[1]->RenderingOrder(), 303);
    // Moved without being marked: sorted with its old rectangle.
    images[2]->transform()->SetLocalPosition({25, 0, 0});
    manager_->SetUiBatchingDirty();
    Frame();
    EXPECT_EQ(images[2]->RenderingOrder(), 302);
    // Marking the bounds makes the next pass see image 2 at x 25 to 35, where it overlaps B at 20
    // to 30. It therefore stays behind B as 303 and B drops from 303 to 302, although the pass
    // before had them the other way round.
    rootContainer_->SetChildWidgetBoundDirty();
    manager_->SetUiBatchingDirty();
    Frame();
    EXPECT_EQ(images[2]->RenderingOrder(), 303);
    EXPECT_EQ(images[1]->RenderingOrder(), 302);
}

// With a UI camera set, the rectangle used for sorting is in screen space, stored as left, bottom,
// right, top.
TEST_F(SortingTest, ScreenRectanglesAreProjectedThroughTheUiCamera) {
    Begin();
    Orvel::GameObject* eye = Orvel::GameObject::Create("uiCamera");
    eye->transform()->SetLocalPosition({0, 0, -10});
    auto* camera = eye->AddComponent<Orvel::Camera>();
    manager_->uiCamera = camera;
    MapUI::MapImage* image = Image(world_, "icon");
    image->size = {2, 1};
    image->transform()->SetLocalPosition({1, 2, 0});
    Activate();
    manager_->SetUiBatchingDirty();
    Frame();
    // The image keeps its default pivot, which these corners take to be the centre: 2 by 1 around
    // (1, 2) runs from (0, 1.5) to (2, 2.5). Both corners go through the same camera as the
    // widget's.
    const Orvel::Vector3 p0 = camera->WorldToScreenPoint({0, 1.5f, 0});
    const Orvel::Vector3 p1 = camera->WorldToScreenPoint({2, 2.5f, 0});
    EXPECT_FLOAT_EQ(image->_batchingBounds[0], p0.x);
    EXPECT_FLOAT_EQ(image->_batchingBounds[1], p0.y);
    EXPECT_FLOAT_EQ(image->_batchingBounds[2], p1.x);
    EXPECT_FLOAT_EQ(image->_batchingBounds[3], p1.y);
}

// Touching edges overlap; a mirrored or NaN rectangle overlaps nothing.
bool Overlaps(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    // Two closed ranges meet if the larger minimum does not exceed the smaller maximum. For 20 to
    // 30 and 30 to 40 that is 30 <= 30, so they touch; with 30.01 they do not. A mirrored range,
    // its minimum above its maximum, is turned down.
    auto axis = [](float aMin, float aMax, float bMin, float bMax) {
        return std::max(aMin, bMin) <= std::min(aMax, bMax) && aMin <= aMax && bMin <= bMax;
    };
    // One sum covers all eight values, because a NaN or infinity in any of them makes the total
    // non-finite.
    const bool finite = std::isfinite(a[0] + a[1] + a[2] + a[3] + b[0] + b[1] + b[2] + b[3]);
    return finite && axis(a[0], a[2], b[0], b[2]) && axis(a[1], a[3], b[1], b[3]);
}

// Seven in ten rectangles are ordinary; the rest are mirrored or hold NaN. Corners fall on a 13 by
// 13 grid with sides of 0 to 4, so overlaps and shared edges are frequent. A side of 0 is still a
// valid range and can overlap.
std::array<float, 4> RandomRect(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> cell(0, 12);
    std::uniform_int_distribution<int> extent(0, 4);
    const float x = float(cell(random)), y = float(cell(random));
    const float w = float(extent(random)), h = float(extent(random));
    switch (kind(random)) {
        case 0:
            return {x + w, y, x, y + h};  // mirrored
        case 1:
            return {x, kNaN, x + w, y + h};
        case 2:
            return {kNaN, kNaN, kNaN, kNaN};
        default:
            return {x, y, x + w, y + h};  // whole numbers: edges often touch
    }
}

// Checks rules that hold for any layout instead of exact numbers. The seed is fixed, so a failing
// round named in the trace comes up again on the next run with the same library.
TEST_F(SortingTest, RandomLayoutsNumberEveryWidgetOnceAndKeepOverlapsInOrder) {
    MakeManager();
    // The null entry is drawn like the four materials, so about a fifth of the widgets have none.
    // They too must receive a number and block those that overlap them.
    std::vector<Orvel::Material*> materials = {nullptr};
    for (int i = 0; i < 4; ++i) materials.push_back(Orvel::Material::Create("ZENDRI/UI/MapUI"));
    std::mt19937 random(20261227);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Orvel::GameObject* group = Child(world_, "group");
        auto* container = group->AddComponent<MapUI::Container>();
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        std::vector<StubWidget*> widgets;
        std::uniform_int_distribution<size_t> pick(0, materials.size() - 1);
        for (int i = 0; i < count; ++i) {
            auto* w = Child(group, "s")->AddComponent<StubWidget>();
            w->SetMaterial(materials[pick(random)]);
            w->_batchingBounds = RandomRect(random);
            widgets.push_back(w);
        }
        manager_->RootContainerAddChild(container);
        manager_->DoBatching();
        // Distinct orders, the lowest 301 and the highest 300 + count, leave no room for gaps:
        // three widgets must have exactly 301, 302 and 303. An empty round has no first or last
        // element to read, hence the test on count.
        std::set<int32_t> orders;
        for (StubWidget* w : widgets) orders.insert(w->RenderingOrder());
        ASSERT_EQ(orders.size(), widgets.size()) << "an order given twice";
        if (count > 0) {
            EXPECT_EQ(*orders.begin(), 301);
            EXPECT_EQ(*orders.rbegin(), 300 + count);
        }
        // Only overlapping pairs are bound to their collected order; pairs apart may end up either
        // way round. Each pair is looked at once, the earlier widget first.
        for (size_t i = 0; i < widgets.size(); ++i) {
            for (size_t j = i + 1; j < widgets.size(); ++j) {
                if (!Overlaps(widgets[i]->_batchingBounds, widgets[j]->_batchingBounds)) continue;
                ASSERT_LT(widgets[i]->RenderingOrder(), widgets[j]->RenderingOrder())
                    << "widget " << j << " passed widget " << i << " that it overlaps";
            }
        }
        // Removes this round's widgets, which would otherwise be collected along with the next
        // round's and upset the count.
        Orvel::Object::DestroyImmediate(group);
    }
}

}  // namespace

// Texts in the sorting pass: dynamic groups, hidden texts, child meshes.
namespace {

class SortingTextTest : public SdfTextTest {
protected:
    // A text under the parent, set up in the live tree with the text set.
    MapUI::MapSdfText* Text(Orvel::GameObject* parent, const std::string& name,
                            const std::string& value, Orvel::SdfFontAsset* font,
                            bool dynamic = false) {
        MapUI::MapSdfText* text = MakeText(parent, name, font);
        text->isDynamicGroup = dynamic;
        text->renderOrder = kTemplateOrder;
        // A text under another parent is not added to the root here. Its container has to be added
        // by the test, and the text is reached through it.
        if (parent == world_) manager_->RootContainerAddChild(text);
        text->SetText(value);
        return text;
    }
    // An image in the live tree showing an 8 x 8 sprite of the atlas.
    MapUI::MapImage* TreeImage(const std::string& name, Orvel::Texture2D* atlas) {
        MapUI::MapImage* image = Image(world_, name);
        image->curSprite = SpriteOf(atlas, {0, 0, 8, 8});
        manager_->RootContainerAddChild(image);
        return image;
    }
    void Sort() {
        manager_->SetUiBatchingDirty();
        Frame();
    }
};

TEST_F(SortingTextTest, DynamicGroupTextsTakeAnOrderPerMaterialNumberedAfreshEachPass) {
    MakeManager();
    TestSupport::SyntheticFontOptions otherOptions;
    otherOptions.name = "Other";
    Orvel::SdfFontAsset* other = TestSupport::MakeSyntheticSdfFont(otherOptions);
    // The bytes E4 B8 AD in the texts are this character in UTF-8. It comes from the fallback
    // font, so a text holding it has a child mesh with a material of its own.
    AddFallbackFont({0x4E2D});
    MapUI::MapSdfText* a = Text(world_, "a", "one", font_, true);
    MapUI::MapSdfText* b = Text(world_, "b", "two\xE4\xB8\xAD", font_, true);
    MapUI::MapSdfText* c = Text(world_, "c", "three", other, true);
    MapUI::MapImage* image = TreeImage("image", Atlas());
    Sort();
    EXPECT_EQ(a->RenderingOrder(), 101);
    EXPECT_EQ(b->RenderingOrder(), 101) << "the same font material";
    EXPECT_EQ(ChildMesh(b, 1)->RenderingOrder(), 102) << "its child by its own material";
    EXPECT_EQ(c->RenderingOrder(), 103);
    EXPECT_EQ(c->GetRenderer()->sortingOrder(), 103);
    EXPECT_EQ(image->RenderingOrder(), 301) << "dynamic texts take no place in the list";
    EXPECT_EQ(manager_->_descendants.size(), 1u);

    // With both texts of the first font hidden, the other font is the first material met and takes
    // 101. The hidden text still holds 101 as well, since the pass does not touch what it does not
    // collect.
    a->SetVisible(false);
    b->SetVisible(false);
    Sort();
    EXPECT_EQ(c->RenderingOrder(), 101) << "numbered afresh";
    EXPECT_EQ(a->RenderingOrder(), 101) << "a hidden text keeps its order";
    EXPECT_EQ(ChildMesh(b, 1)->RenderingOrder(), 102);
}

TEST_F(SortingTextTest, AHiddenTextContributesNeitherItselfNorItsChildMeshes) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    Orvel::GameObject* hidden = Child(world_, "hidden", false);
    auto* container = hidden->AddComponent<MapUI::Container>();
    MapUI::MapSdfText* inHidden = Text(hidden, "in hidden", "a\xE4\xB8\xAD", font_);
    manager_->RootContainerAddChild(container);
    MapUI::MapSdfText* shown = Text(world_, "shown", "b\xE4\xB8\xAD", font_);
    MapUI::MapSdfText* off = Text(world_, "off", "c\xE4\xB8\xAD", font_);
    Frame();
    // This text is hidden directly and the other through its container. Its child mesh exists, as
    // asserted below, so the order 0 there means the mesh was left out and not that it was
    // missing.
    off->SetVisible(false);
    Sort();
    EXPECT_EQ(shown->RenderingOrder(), 301);
    EXPECT_EQ(ChildMesh(shown, 1)->RenderingOrder(), 302) << "right behind its text";
    ASSERT_NE(ChildMesh(off, 1), nullptr);
    EXPECT_EQ(off->RenderingOrder(), kTemplateOrder);
    EXPECT_EQ(ChildMesh(off, 1)->RenderingOrder(), 0);
    EXPECT_EQ(inHidden->RenderingOrder(), kTemplateOrder);
    EXPECT_EQ(manager_->_descendants.size(), 2u);
}

TEST_F(SortingTextTest, AChildMeshCarriesItsTextsRectangleAndNeverPassesIt) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    Orvel::Texture2D* atlas = Atlas();
    MapUI::MapImage* first = TreeImage("first", atlas);
    first->transform()->SetLocalPosition({-1000, 0, 0});
    MapUI::MapSdfText* text = Text(world_, "text", "a\xE4\xB8\xAD", font_);
    // The second image shares the first one's atlas and overlaps nothing, so it passes both the
    // child and the text to become 302. The child has the text's rectangle, overlaps it and so
    // stays behind it.
    MapUI::MapImage* second = TreeImage("second", atlas);
    second->transform()->SetLocalPosition({1000, 0, 0});
    Sort();
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    EXPECT_EQ(child->_batchingBounds, text->_batchingBounds);
    EXPECT_EQ(first->RenderingOrder(), 301);
    EXPECT_EQ(second->RenderingOrder(), 302);
    EXPECT_EQ(text->RenderingOrder(), 303);
    EXPECT_EQ(child->RenderingOrder(), 304);
}

TEST_F(SortingTextTest, TheRectangleCoversTheCharactersAsPlacedAfterAlignment) {
    MakeManager();
    MapUI::MapSdfText* far = Text(world_, "far", "abc", font_);
    far->transform()->SetLocalPosition({-1000, 0, 0});
    // Left of the origin: only the centred text's placed characters reach it.
    MapUI::MapImage* left = Image(world_, "left");
    left->curSprite = SpriteOf(Atlas(), {0, 0, 8, 8});
    left->pivot = {0, 0};
    left->size = {10, 400};
    manager_->RootContainerAddChild(left);
    left->transform()->SetLocalPosition({-30, -200, 0});
    MapUI::MapSdfText* centred = MakeText(world_, "centred", font_);
    centred->m_HorizontalAlignment = MapUI::HorizontalAlignmentOptions::Center;
    manager_->RootContainerAddChild(centred);
    centred->SetText("abc");
    Sort();
    const MapUI::Extents& placed = centred->m_cursor.m_placedMeshExtents;
    EXPECT_LT(placed.min.x, -30);
    EXPECT_FLOAT_EQ(centred->_batchingBounds[0], placed.min.x);
    EXPECT_FLOAT_EQ(centred->_batchingBounds[2], placed.max.x);
    EXPECT_GT(centred->GetWidth(), 0) << "the width keeps the extents before alignment";
    EXPECT_EQ(far->RenderingOrder(), 301);
    EXPECT_EQ(left->RenderingOrder(), 302);
    EXPECT_EQ(centred->RenderingOrder(), 303) << "it overlaps the image and stays behind it";
}

}  // namespace

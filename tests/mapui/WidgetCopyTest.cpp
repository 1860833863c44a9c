// Copies of live widget templates (GameObject::Instantiate) keep every
// setting a template file gives the widgets.
#include <gtest/gtest.h>

#include "SdfTextFixture.h"
#include "engine/Material.h"
#include "mapui/MapUIComponents.h"
#include "mapui/text/SdfTextInfo.h"
#include "mapui/text/Utf16Text.h"

namespace {

using MapUI::MapImage;
using MapUI::MapSdfText;

// Keeps templates under a holder apart from the world, copies them into the world and compares the
// copy field by field. Templates get values that differ from the defaults, so a field the copying
// forgets shows up as a failed comparison.
class WidgetCopyTest : public SdfTextTest {
protected:
    // The base set-up has to come first, and the holder is made last because it hangs under the
    // inherited map object.
    void SetUp() override {
        SdfTextTest::SetUp();
        MapUI::RegisterMapUIComponents();
        MakeManager();
        // Templates wait outside the widget layer, never initialised.
        holder_ = Child(map_, "templates", false);
    }
    // Takes a component and returns the matching component of the new object, so a test can go on
    // with the same widget type. The copy hangs under the world object, outside the holder.
    template <class T>
    T* CopyUnderWorld(T* original) {
        return Orvel::GameObject::Instantiate(original, world_->transform());
    }

    // Parent of the templates, created inactive for each test.
    Orvel::GameObject* holder_ = nullptr;
};

TEST_F(WidgetCopyTest, AnImageCopyKeepsItsSettings) {
    MapImage* image = Image(holder_, "bar");
    // The sprite is a shared asset: the copy is expected to refer to this same sprite and not to a
    // duplicate.
    Orvel::Sprite* sprite = SpriteOf(Atlas(), {0, 0, 16, 8});
    image->curSprite = sprite;
    image->renderOrder = 4;
    image->isScale9Grid = true;
    image->_scale9Grid = {2, 3, 4, 5};
    image->_scaleByTile = true;
    image->_tileGridIndice = 16;
    image->pivot = {0, 1};
    image->size = {30, 6};
    image->color = {1, 0.5f, 0.25f, 0.75f};
    image->groupId = 7;
    image->isFill = true;
    image->isUseSpriteMesh = true;

    MapImage* copy = CopyUnderWorld(image);
    // These two stop the test at once, since the comparisons below would dereference null or
    // compare the template with itself.
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, image);
    EXPECT_EQ(copy->curSprite.Get(), sprite);
    EXPECT_EQ(copy->renderOrder, 4);
    EXPECT_TRUE(copy->isScale9Grid);
    EXPECT_EQ(copy->_scale9Grid, (Orvel::Rect{2, 3, 4, 5}));
    EXPECT_TRUE(copy->_scaleByTile);
    EXPECT_EQ(copy->_tileGridIndice, 16);
    EXPECT_EQ(copy->pivot, (Orvel::Vector2{0, 1}));
    EXPECT_EQ(copy->size, (Orvel::Vector2{30, 6}));
    EXPECT_EQ(copy->color, (Orvel::Color{1, 0.5f, 0.25f, 0.75f}));
    EXPECT_EQ(copy->groupId, 7);
    EXPECT_TRUE(copy->isFill);
    EXPECT_TRUE(copy->isUseSpriteMesh);

    // Up to here the copy carries settings only. Adding it to the world container initialises it,
    // and the values derived from those settings can be read.
    manager_->RootContainerAddChild(copy);
    // The rectangle starts at minus pivot times size: x is 0 * 30 = 0 and y is -1 * 6 = -6.
    EXPECT_EQ(copy->contentRect(), (Orvel::Rect{0, -6, 30, 6})) << "initialised from the copy";
    EXPECT_EQ(copy->fillMethod(), MapUI::FillMethod::Horizontal);
    // Initialising the copy must not reach back to the template, which still has no graphics.
    EXPECT_EQ(image->graphics, nullptr) << "the template stays as it was";
}

TEST_F(WidgetCopyTest, AnImageWithoutASpriteCopiesWithoutOne) {
    // Nothing is set on this image, so the copy shows the defaults: no sprite, a centred pivot and
    // group -1.
    MapImage* copy = CopyUnderWorld(Image(holder_, "plain"));
    EXPECT_EQ(copy->curSprite.Get(), nullptr);
    EXPECT_EQ(copy->pivot, (Orvel::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(copy->groupId, -1);
}

TEST_F(WidgetCopyTest, ATextCopyKeepsItsSettings) {
    MapSdfText* text = MakeText(holder_, "label", font_);
    Orvel::Material* material = Orvel::Material::Create("SDF", "label material");
    // The text mixes one-, three- and four-byte UTF-8 sequences. The four-byte one takes two
    // UTF-16 units, and the copy has to keep both.
    text->m_text = MapUI::Utf16Text::FromUtf8("城 A\xF0\x9F\x98\x80!");
    // The text field is written directly, so the separate flag that tells a missing text from an
    // empty one is set by hand.
    text->m_textIsNull = false;
    text->m_sharedMaterial = material;
    text->m_fontSize = 24;
    text->m_enableAutoSizing = true;
    text->m_fontSizeMin = 12;
    text->m_fontSizeMax = 48;
    text->m_lineSpacing = 1.5f;
    text->m_characterSpacing = 2;
    text->m_enableKerning = true;
    text->m_enableWordWrapping = true;
    text->m_overflowMode = MapUI::OverflowModes::Ellipsis;
    text->m_marginWidth = 120;
    text->m_marginHeight = 30;
    text->m_HorizontalAlignment = MapUI::HorizontalAlignmentOptions::Center;
    text->m_VerticalAlignment = MapUI::VerticalAlignmentOptions::Middle;
    text->m_pivot = {0, 1};
    text->m_fontColor = {0.5f, 0.25f, 1, 0.75f};
    text->groupId = 9;
    text->isDynamicGroup = true;
    text->renderOrder = 3;

    MapSdfText* copy = CopyUnderWorld(text);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, text);
    // Text is compared by value, while the font and the material below are compared by address,
    // because a copy shares those assets with its template.
    EXPECT_EQ(copy->text(), text->text());
    EXPECT_FALSE(copy->isTextNull());
    EXPECT_EQ(copy->m_fontAsset.Get(), font_);
    EXPECT_EQ(copy->m_sharedMaterial.Get(), material);
    EXPECT_EQ(copy->m_fontSize, 24);
    EXPECT_TRUE(copy->m_enableAutoSizing);
    EXPECT_EQ(copy->m_fontSizeMin, 12);
    EXPECT_EQ(copy->m_fontSizeMax, 48);
    EXPECT_EQ(copy->m_lineSpacing, 1.5f);
    EXPECT_EQ(copy->m_characterSpacing, 2);
    EXPECT_TRUE(copy->m_enableKerning);
    EXPECT_TRUE(copy->m_enableWordWrapping);
    EXPECT_EQ(copy->m_overflowMode, MapUI::OverflowModes::Ellipsis);
    EXPECT_EQ(copy->m_marginWidth, 120);
    EXPECT_EQ(copy->m_marginHeight, 30);
    EXPECT_EQ(copy->m_HorizontalAlignment, MapUI::HorizontalAlignmentOptions::Center);
    EXPECT_EQ(copy->m_VerticalAlignment, MapUI::VerticalAlignmentOptions::Middle);
    EXPECT_EQ(copy->m_pivot, (Orvel::Vector2{0, 1}));
    EXPECT_EQ(copy->m_fontColor, (Orvel::Color{0.5f, 0.25f, 1, 0.75f}));
    EXPECT_EQ(copy->groupId, 9);
    EXPECT_TRUE(copy->isDynamicGroup);
    EXPECT_EQ(copy->renderOrder, 3);
}

// A missing text and an empty text are two different states, and copying must not turn one into
// the other. The first template also has no font, so a null asset reference is copied as well.
TEST_F(WidgetCopyTest, ATextWithoutTextStaysWithoutOne) {
    MapSdfText* empty = MakeText(holder_, "empty", font_);
    empty->m_text.clear();
    empty->m_textIsNull = false;
    // Index 0 is the copy without a text, index 1 the copy whose text is empty.
    MapSdfText* copies[] = {CopyUnderWorld(MakeText(holder_, "none", nullptr)),
                            CopyUnderWorld(empty)};
    EXPECT_TRUE(copies[0]->isTextNull());
    EXPECT_EQ(copies[0]->m_fontAsset.Get(), nullptr);
    EXPECT_FALSE(copies[1]->isTextNull()) << "the empty text is a text";
    EXPECT_TRUE(copies[1]->text().empty());
}

TEST_F(WidgetCopyTest, ATreeOfWidgetsCopiesWhole) {
    Orvel::GameObject* root = Child(holder_, "icon");
    root->AddComponent<MapUI::Container>();
    Image(root, "Image_icon")->size = {40, 20};
    MakeText(root, "Text_name", font_)->m_fontSize = 10;
    // Copying the object and not a component takes the whole subtree along, so the image and the
    // text arrive as children of the new root.
    Orvel::GameObject* copy = Orvel::GameObject::Instantiate(root, world_->transform());
    auto* container = copy->GetComponent<MapUI::Container>();
    ASSERT_NE(container, nullptr);
    // Init builds the child list from the copy's own child objects, which gives two entries here:
    // the image and the text.
    container->Init();
    ASSERT_EQ(container->_children.size(), 2u);
    // Searched by name below the copy's transform, so this finds the copied children and not those
    // of the template.
    auto* image = copy->transform()->Find("Image_icon")->gameObject()->GetComponent<MapImage>();
    auto* text = copy->transform()->Find("Text_name")->gameObject()->GetComponent<MapSdfText>();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_EQ(text->m_fontSize, 10);
    EXPECT_EQ(text->m_fontAsset.Get(), font_);
    EXPECT_TRUE(log.entries().empty()) << "no component was left out";
}

}  // namespace

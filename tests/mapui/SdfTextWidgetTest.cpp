/*
 * Checks the text widget around its layout: set-up when it joins a container, the setters that put
 * it into the manager's queue _updateContents, and the child meshes that report back to it. A
 * setter marks the text as changed and queues it unless it is already pending; Frame() then works
 * the queue off and clears the mark. Fields that set-up reads, such as the font, the material and
 * the render order, are therefore written before RootContainerAddChild. One layout or measurement
 * runs at a time, and a nested one is refused.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SdfTextFixture.h"
#include "engine/Behaviour.h"
#include "engine/ComponentFactory.h"
#include "engine/ObjectTreeJson.h"
#include "engine/text/SdfMaterials.h"
#include "mapui/MapUIComponents.h"

namespace {

class SdfTextWidgetTest : public SdfTextTest {
protected:
    // How often the text waits in the rebuild queue.
    int Queued(const MapUI::DisplayObject* widget) const {
        int n = 0;
        // Counts each matching entry, so a text queued twice would show up as 2.
        for (const auto& ref : manager_->_updateContents) n += ref.Get() == widget;
        return n;
    }
    static Orvel::SdfFontAsset* MakeFont(const std::string& name) {
        TestSupport::SyntheticFontOptions options;
        options.name = name;
        return TestSupport::MakeSyntheticSdfFont(options);
    }
    // Spare quads have all their vertices at the origin, so one vertex elsewhere means that
    // something is drawn.
    static bool HasQuads(const MapUI::MapSdfText* text) {
        for (const Orvel::Vector3& v : text->m_mesh->vertices())
            if (!(v == Orvel::Vector3{})) return true;
        return false;
    }
};

TEST_F(SdfTextWidgetTest, SetTextQueuesOnceAndTheSameTextNotAtAll) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "one");
    EXPECT_EQ(Queued(text), 1);
    text->SetText("two");
    text->SetText("three");
    EXPECT_EQ(Queued(text), 1) << "a pending text is queued once";
    // Just the last of the pending texts is laid out: "three", with five characters.
    Frame();
    EXPECT_FALSE(text->havePropertiesChanged());
    EXPECT_EQ(text->m_textInfo.characterCount, 5);
    text->SetText("three");
    EXPECT_EQ(Queued(text), 0) << "the stored text again";
    EXPECT_FALSE(text->havePropertiesChanged());
    // Null is kept apart from the empty string by a flag, so going from a text to null, and from
    // null to "", each count as a change, while null after null does not.
    text->SetText(std::nullopt);
    EXPECT_EQ(Queued(text), 1) << "the null text is a change";
    Frame();
    text->SetText(std::nullopt);
    EXPECT_EQ(Queued(text), 1) << "and stays one";
    Frame();
    text->SetText("");
    EXPECT_EQ(Queued(text), 1) << "empty is not null";
}

TEST_F(SdfTextWidgetTest, TheSameColourStillQueues) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "one");
    Frame();
    // Unlike the text, font and size setters, this one does not compare with the stored value.
    text->SetTextColor(1, 1, 1, 1);
    EXPECT_EQ(Queued(text), 1);
    EXPECT_TRUE(text->havePropertiesChanged());
}

TEST_F(SdfTextWidgetTest, FontAndSizeSettersQueueOnlyForANewValue) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "one");
    Frame();
    // 36 is the size a new text starts with, and the font is the one it already has.
    text->SetFontSize(36);
    text->SetFont(font_);
    EXPECT_EQ(Queued(text), 0);
    text->SetFontSize(20);
    EXPECT_EQ(Queued(text), 1);
    EXPECT_EQ(text->m_fontSizeBase, 20);
    Frame();
    Orvel::SdfFontAsset* other = MakeFont("Other");
    text->SetFont(other);
    EXPECT_EQ(Queued(text), 1);
    // A new font switches the material of the text and of its renderer at once, before the layout
    // runs.
    EXPECT_EQ(text->material(), other->material);
    EXPECT_EQ(text->GetRenderer()->sharedMaterial(), other->material);
    // With auto-size on the base stays where it was.
    Frame();
    text->m_enableAutoSizing = true;
    text->SetFontSize(50);
    // With auto-size on, the size setter changes the current size but leaves the base at 20. The
    // base is where the auto-size search begins.
    EXPECT_EQ(text->m_fontSizeBase, 20);
}

TEST_F(SdfTextWidgetTest, AutoSizeStartsEveryLayoutAt36WhateverTheSizeWas) {
    MakeManager();
    auto autoSized = [&](const std::string& name, float startSize) {
        MapUI::MapSdfText* text = MakeText(world_, name, font_);
        text->m_enableAutoSizing = true;
        // Written straight into the field, so m_fontSizeBase stays at its default of 36 for both
        // texts.
        text->m_fontSize = startSize;
        // The margins are the box the text is fitted into, roomy enough here for a size above 36.
        text->m_marginWidth = 500;
        text->m_marginHeight = 100;
        manager_->RootContainerAddChild(text);
        text->SetText("abc");
        return text;
    };
    MapUI::MapSdfText* a = autoSized("a", 20);
    MapUI::MapSdfText* b = autoSized("b", 70);
    Frame();
    EXPECT_GT(a->fontSize(), 36);
    // Exact equality is fair, since both searches take the same steps from the same start.
    EXPECT_EQ(a->fontSize(), b->fontSize());
    // The size 60 still queues a layout, but the search begins at the unchanged base and ends at
    // the same result.
    a->SetFontSize(60);
    Frame();
    EXPECT_EQ(a->fontSize(), b->fontSize());
}

TEST_F(SdfTextWidgetTest, InitQueuesAFirstLayoutOfANonEmptyTemplateText) {
    // Begin and Activate are called apart here so that the texts already stand in the tree when
    // they are set up.
    Begin();
    MapUI::MapSdfText* withText = MakeText(world_, "label", font_);
    // Written directly, as a template's fields are, so nothing is queued until set-up sees a
    // non-empty text.
    withText->m_text = u"Lv. 3";
    withText->m_textIsNull = false;
    MapUI::MapSdfText* empty = MakeText(world_, "empty", font_);
    Activate();
    EXPECT_EQ(Queued(withText), 1);
    EXPECT_EQ(Queued(empty), 0);
    Frame();
    EXPECT_TRUE(HasQuads(withText));
    // The scripts set the template's text again: nothing to do, it shows.
    withText->SetText("Lv. 3");
    EXPECT_EQ(Queued(withText), 0);
}

TEST_F(SdfTextWidgetTest, SetUpTakesTheRendererTheMaterialAndTheOrder) {
    MakeManager();
    MapUI::MapSdfText* text = MakeText(world_, "label", font_);
    // Set before the text joins the container, because set-up copies it to the renderer.
    text->renderOrder = 7;
    manager_->RootContainerAddChild(text);
    Orvel::MeshRenderer* r = text->GetRenderer();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sortingLayerName(), "Map2D");
    EXPECT_EQ(r->sortingOrder(), 7);
    EXPECT_EQ(r->shadowCastingMode, Orvel::ShadowCastingMode::Off);
    EXPECT_FALSE(r->receiveShadows);
    EXPECT_EQ(r->reflectionProbeUsage, Orvel::ReflectionProbeUsage::Off);
    EXPECT_EQ(text->material(), font_->material);
    EXPECT_EQ(r->sharedMaterial(), font_->material);
    // This is written to the font's own material, which other texts of the same font share.
    EXPECT_EQ(font_->material->GetFloat(Orvel::SdfMaterials::kZTestModeProperty), 0);
    EXPECT_EQ(text->gameObject()->GetComponent<Orvel::MeshFilter>()->sharedMesh(),
              text->m_mesh.Get());
    EXPECT_TRUE(text->m_mesh->isDynamic());
    EXPECT_NE(font_->characterLookupTable(), nullptr) << "built at set-up";

    MapUI::MapSdfText* fixed = MakeText(world_, "fixed", font_);
    fixed->groupId = 5;
    fixed->renderOrder = 7;
    manager_->RootContainerAddChild(fixed);
    // A group id goes before the render order: with 5 and 7 given, the renderer gets 5.
    EXPECT_EQ(fixed->RenderingOrder(), 5);
    EXPECT_EQ(fixed->GetRenderer()->sortingOrder(), 5);
}

// Set-up compares the main texture of the given material with the font's atlas. A preset that
// draws the same atlas keeps its look, while a material for another atlas would show wrong glyphs
// and is replaced by the font's own.
TEST_F(SdfTextWidgetTest, ATemplateMaterialIsKeptOnlyWhenItDrawsTheFontsAtlas) {
    MakeManager();
    // A copy of the font's material, so it has the same atlas texture but is another object.
    Orvel::Material* preset = Orvel::Material::Create(*font_->material);
    preset->SetName("Mono Outline");
    Orvel::Material* foreign = Orvel::Material::Create(Orvel::SdfMaterials::kShaderName, "foreign");
    foreign->SetMainTexture(Orvel::Texture2D::Create(4, 4, "other atlas"));
    const std::vector<std::pair<Orvel::Material*, Orvel::Material*>> cases = {
        {preset, preset}, {foreign, font_->material}, {nullptr, font_->material}};
    for (const auto& [given, expected] : cases) {
        MapUI::MapSdfText* text = MakeText(world_, "label", font_);
        text->m_sharedMaterial = given;
        manager_->RootContainerAddChild(text);
        EXPECT_EQ(text->material(), expected) << (given ? given->GetName() : "none");
    }
}

TEST_F(SdfTextWidgetTest, AFontWithoutMaterialKeepsThePreviousMaterialAndWarns) {
    MakeManager();
    Orvel::SdfFontAsset* bare = MakeFont("Bare");
    bare->material = nullptr;
    MapUI::MapSdfText* text = MakeText(world_, "label", bare);
    manager_->RootContainerAddChild(text);
    EXPECT_EQ(
        CountLog("The Font Atlas Texture of the Font Asset Bare assigned to label is missing."), 1);
    // The text had no earlier material to keep, so the result is null.
    EXPECT_EQ(text->material(), nullptr);
}

TEST_F(SdfTextWidgetTest, WithoutAFontTheSettingsDefaultIsTaken) {
    MakeManager();
    Orvel::SdfSettings* settings = Orvel::SdfSettings::Create("settings");
    // The settings have to be in place before set-up, which looks there when the text has no font.
    Orvel::SdfSettings::SetInstance(settings);
    settings->defaultFontAsset = font_;
    MapUI::MapSdfText* text = MakeText(world_, "label", nullptr);
    manager_->RootContainerAddChild(text);
    EXPECT_EQ(text->font(), font_);
    EXPECT_EQ(text->material(), font_->material);
    EXPECT_EQ(CountLog("Dictionary is Null!"), 1) << "the default font had no lookup table yet";
    EXPECT_EQ(font_->material->GetFloat(Orvel::SdfMaterials::kCullModeProperty), 0);
}

TEST_F(SdfTextWidgetTest, ALayoutWithoutFontWarnsAndTheNextChangeQueuesAgain) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "one");
    // The text was queued with a font and loses it before the layout, so the layout itself meets
    // the null font.
    text->m_fontAsset = nullptr;
    Frame();
    EXPECT_EQ(CountLog("Please assign a Font Asset to this label gameobject."), 1);
    // The mark has to be cleared even though nothing was laid out. If it stayed, the next SetText
    // would take the text for pending and not queue it.
    EXPECT_FALSE(text->havePropertiesChanged());
    text->SetText("two");
    EXPECT_EQ(Queued(text), 1);
    text->SetFont(font_);
    Frame();
    EXPECT_TRUE(HasQuads(text));
    EXPECT_EQ(text->m_textInfo.characterCount, 3);
}

// Runs a callback when a child object joins its object: the text's layout
// makes its child meshes while it runs.
class ChildWatcher : public Orvel::Behaviour {
public:
    // May be empty, in which case the event is ignored.
    std::function<void()> onChild;
    void OnTransformChildrenChanged() override {
        if (onChild) onChild();
    }
};

TEST_F(SdfTextWidgetTest, ALayoutOrMeasurementStartedInsideAnotherIsRefused) {
    MakeManager();
    // Without settings a measurement returns 0 anyway, and the 0 below would not show a refusal.
    Orvel::SdfSettings::SetInstance(Orvel::SdfSettings::Create("settings"));
    AddFallbackFont({0x4E2D});
    // The second character needs the fallback font, so laying out this text makes a child mesh,
    // and that event runs the watcher in the middle of the layout.
    MapUI::MapSdfText* outer = AddText("outer", "a\xE4\xB8\xAD");
    MapUI::MapSdfText* inner = AddText("inner", "xyz");
    // Starts at -1 so that the 0 below can come from nothing but a finished call.
    float measured = -1;
    int calls = 0;
    auto* watcher = outer->gameObject()->AddComponent<ChildWatcher>();
    watcher->onChild = [&] {
        ++calls;
        inner->updateContent();
        measured = inner->preferredWidth();
    };
    Frame();
    // One further material makes one child and so one call.
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(log.HasError("layout of the text 'inner' was refused"));
    EXPECT_TRUE(log.HasError("measurement of the text 'inner' was refused"));
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(outer->m_textInfo.characterCount, 2) << "the outer layout went on unharmed";
    EXPECT_EQ(outer->m_textInfo.materialCount, 2);
    EXPECT_TRUE(HasQuads(outer));
    // The refused text stayed queued and is laid out after the outer one.
    EXPECT_FALSE(inner->havePropertiesChanged());
    EXPECT_EQ(inner->m_textInfo.characterCount, 3);
    EXPECT_TRUE(HasQuads(inner));
    EXPECT_GT(inner->preferredWidth(), 0) << "and measures again once nothing runs";
}

TEST_F(SdfTextWidgetTest, AChildWhoseMaterialIsReplacedQueuesItsText) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    MapUI::MapSdfText* text = AddText("label", "\xE4\xB8\xAD");
    Frame();
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    // A copy is another object, so the child sees a change even though it looks the same.
    Orvel::Material* replacement = Orvel::Material::Create(*child->sharedMaterial());
    // Giving the child the material it already has must not queue the text.
    child->SetMaterial(child->sharedMaterial());
    EXPECT_EQ(Queued(text), 0);
    child->SetMaterial(replacement);
    EXPECT_EQ(Queued(text), 1);
    EXPECT_TRUE(text->havePropertiesChanged());
    // The renderer takes the new material at once; the queued layout comes later and assigns the
    // one from the material list again.
    EXPECT_EQ(child->renderer()->sharedMaterial(), replacement);
    Frame();
    EXPECT_NE(child->sharedMaterial(), replacement)
        << "the layout gives it the list's material back";
}

TEST_F(SdfTextWidgetTest, AChildHoldsOneReferenceOnItsFallbackMaterial) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    MapUI::MapSdfText* text = AddText("label", "\xE4\xB8\xAD");
    Frame();
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    Orvel::Material* fallback = child->fallbackMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(child->sharedMaterial(), fallback);
    // The fallback material is made from the main font's material, which the child remembers as
    // its source.
    EXPECT_EQ(child->fallbackSourceMaterial(), font_->material);
    // Read after the first layout, when the child already holds its reference. If each layout took
    // another one, the count would keep growing and the child's single release could not bring it
    // back to zero.
    const int32_t held = Orvel::SdfMaterials::FallbackMaterialReferenceCount(fallback);
    text->SetText("a\xE4\xB8\xAD");
    Frame();
    EXPECT_EQ(Orvel::SdfMaterials::FallbackMaterialReferenceCount(fallback), held)
        << "the same material again takes no further reference";
}

TEST_F(SdfTextWidgetTest, TextsAreWidgetTemplates) {
    // The types must be registered first, as the object tree finds its components by these names.
    MapUI::RegisterMapUIComponents();
    EXPECT_TRUE(Orvel::ComponentFactory::IsRegistered("MapUI.MapSdfText"));
    EXPECT_TRUE(Orvel::ComponentFactory::IsRegistered("MapUI.MapText_SubMesh"));
    // No manager is made and no layout runs; the fields are simply read into the component. A
    // dotted key such as m_pivot.x reaches one member of a nested value.
    Orvel::GameObject* obj = Orvel::ObjectTreeJson::Instantiate(R"({
      "name": "label",
      "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer"},
        {"type": "MapUI.MapSdfText", "fields": {
          "m_text": "Lv. 3", "m_fontSize": 24, "m_enableAutoSizing": true, "m_fontSizeMin": 10,
          "m_fontSizeMax": 30, "m_lineSpacing": 5, "m_characterSpacing": 2,
          "m_enableKerning": true, "m_enableWordWrapping": true, "m_overflowMode": 3,
          "m_marginWidth": 100, "m_marginHeight": 40, "m_HorizontalAlignment": 2,
          "m_VerticalAlignment": 512, "m_pivot.x": 0, "m_pivot.y": 1,
          "m_fontColor.r": 1, "m_fontColor.g": 0.5, "m_fontColor.b": 0.25, "m_fontColor.a": 1,
          "groupId": 4, "isDynamicGroup": true, "renderOrder": 9}}]
    })");
    auto* text = obj->GetComponent<MapUI::MapSdfText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), u"Lv. 3");
    EXPECT_EQ(text->m_fontSize, 24);
    EXPECT_TRUE(text->m_enableAutoSizing);
    EXPECT_EQ(text->m_fontSizeMin, 10);
    EXPECT_EQ(text->m_fontSizeMax, 30);
    EXPECT_EQ(text->m_lineSpacing, 5);
    EXPECT_EQ(text->m_characterSpacing, 2);
    EXPECT_TRUE(text->m_enableKerning);
    EXPECT_TRUE(text->m_enableWordWrapping);
    // Enums are stored as numbers: 3 is Truncate, 2 is Center and 512 is Middle. Renumbering these
    // enumerators would change what existing templates mean.
    EXPECT_EQ(text->m_overflowMode, MapUI::OverflowModes::Truncate);
    EXPECT_EQ(text->m_marginWidth, 100);
    EXPECT_EQ(text->m_marginHeight, 40);
    EXPECT_EQ(text->m_HorizontalAlignment, MapUI::HorizontalAlignmentOptions::Center);
    EXPECT_EQ(text->m_VerticalAlignment, MapUI::VerticalAlignmentOptions::Middle);
    EXPECT_EQ(text->m_pivot.x, 0);
    EXPECT_EQ(text->m_pivot.y, 1);
    EXPECT_EQ(text->m_fontColor.g, 0.5f);
    EXPECT_EQ(text->groupId, 4);
    EXPECT_TRUE(text->isDynamicGroup);
    EXPECT_EQ(text->renderOrder, 9);
    // The template's m_fontSize of 24 goes straight into the field, so an auto-sized text from a
    // template still begins its search at 36.
    EXPECT_EQ(text->m_fontSizeBase, 36) << "only the size setter moves the auto-size start";
}

}  // namespace

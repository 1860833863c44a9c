/*
 * Runs SdfMaterials against synthetic fonts to pin down the padding it reads from a material and
 * the fallback materials it builds and caches. A fallback joins the look of one material to the
 * atlas of another, and asking again for the same pair must give the same object. The later tests
 * follow the reference count, which decides when a cached material is destroyed, and what a lookup
 * gives once the material is gone.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/Material.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfMaterials.h"
#include "support/SyntheticSdfFont.h"

using namespace Orvel;
using TestSupport::MakeSyntheticSdfFont;
using TestSupport::SyntheticFontOptions;

class SdfMaterialsTest : public EngineTest {};

TEST_F(SdfMaterialsTest, PaddingComesFromTheSpreadTheMaterialCarries) {
    SyntheticFontOptions options;
    options.spread = 4;
    // The spread of 4 is the base padding and each flag adds 1, so both together give 4 + 1 + 1 =
    // 6.
    Material* material = MakeSyntheticSdfFont(options)->material;
    struct Case {
        bool extra, bold;
        float padding;
    };
    for (const Case& c :
         {Case{false, false, 4}, Case{true, false, 5}, Case{false, true, 5}, Case{true, true, 6}})
        EXPECT_EQ(SdfMaterials::GetPadding(material, c.extra, c.bold), c.padding)
            << c.extra << c.bold;
    // Padding is read from the property at the time of the call: the font was built with 4, yet
    // the answer is now 7.
    material->SetFloat(SdfMaterials::kGradientScaleProperty, 7);
    EXPECT_EQ(SdfMaterials::GetPadding(material, false, false), 7);
    // Null gives 0 even with both flags set, so the additions for extra and bold are not applied
    // to it.
    EXPECT_EQ(SdfMaterials::GetPadding(nullptr, true, true), 0);
    // A material that is no SDF material needs no padding.
    EXPECT_EQ(SdfMaterials::GetPadding(Material::Create("Unlit/Color"), false, false), 0);
}

TEST_F(SdfMaterialsTest, FallbackMaterialIsThePresetOnTheFallbacksAtlas) {
    SdfFontAsset* main = MakeSyntheticSdfFont();
    SyntheticFontOptions options;
    options.name = "Cjk";
    options.spread = 5;
    SdfFontAsset* cjk = MakeSyntheticSdfFont(options);
    // The preset starts as a copy of the main font's material, so it shares that atlas until a
    // fallback swaps it.
    Material* preset = Material::Create(*main->material);
    preset->SetName("Outline");
    preset->SetFloat("_OutlineWidth", 0.2f);

    Material* fallback = SdfMaterials::GetFallbackMaterial(preset, cjk->material);
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, preset);
    EXPECT_NE(fallback, cjk->material);
    EXPECT_EQ(fallback->mainTexture(), cjk->atlasTexture());
    EXPECT_EQ(fallback->GetFloat("_OutlineWidth"), 0.2f);
    // The gradient scale must follow the atlas, not the preset: 5 is the Cjk font's spread.
    // Keeping the preset's value would give a padding that does not fit the glyphs in the new
    // atlas.
    EXPECT_EQ(SdfMaterials::GetPadding(fallback, false, false), 5);
    EXPECT_EQ(fallback->GetName(), "Cjk Material (Outline)");
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(preset, cjk->material), fallback);  // cached
    // A material that is its own source is handed back as it is, without a copy.
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(preset, preset), preset);
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(nullptr, cjk->material), nullptr);
}

TEST_F(SdfMaterialsTest, AtlasPageMaterialDrawsThatPage) {
    SyntheticFontOptions options;
    // Placing Z on a second page gives the font atlas textures 0 and 1, so index 2 is the first
    // one out of range.
    options.secondPageCharacters = {'Z'};
    SdfFontAsset* font = MakeSyntheticSdfFont(options);
    Material* page = SdfMaterials::GetFallbackMaterial(font, font->material, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mainTexture(), font->atlasTextures[1]);
    EXPECT_EQ(page->GetFloat(SdfMaterials::kGradientScaleProperty), 3);
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(font, font->material, 1), page);
    // An index past the last page or below zero answers null instead of falling back to page 0.
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(font, font->material, 2), nullptr);
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(font, font->material, -1), nullptr);
}

TEST_F(SdfMaterialsTest, ReferencesKeepTheFallbackUntilTheLastRelease) {
    SdfFontAsset* main = MakeSyntheticSdfFont();
    SyntheticFontOptions options;
    options.name = "Cjk";
    SdfFontAsset* cjk = MakeSyntheticSdfFont(options);
    Material* fallback = SdfMaterials::GetFallbackMaterial(main->material, cjk->material);
    Ref<Material> held = fallback;
    // The id is saved now because the material cannot be asked for it after it has been destroyed.
    const int32_t id = fallback->GetInstanceID();
    // 0 means cached but not yet referenced, while -1 means the cache does not know the material.
    EXPECT_EQ(SdfMaterials::FallbackMaterialReferenceCount(fallback), 0);
    SdfMaterials::AddFallbackMaterialReference(fallback);
    SdfMaterials::AddFallbackMaterialReference(fallback);
    EXPECT_EQ(SdfMaterials::FallbackMaterialReferenceCount(fallback), 2);
    SdfMaterials::ReleaseFallbackMaterial(fallback);
    EXPECT_EQ(SdfMaterials::FallbackMaterialReferenceCount(fallback), 1);
    EXPECT_EQ(SdfMaterials::GetFallbackMaterial(main->material, cjk->material), fallback);
    SdfMaterials::ReleaseFallbackMaterial(fallback);
    // The cache forgets the material with the last release. The handle is checked only after a
    // frame has run.
    EXPECT_EQ(SdfMaterials::FallbackMaterialReferenceCount(fallback), -1);
    Frames(1);
    EXPECT_TRUE(held.IsNull());  // destroyed with its last reference
    Material* again = SdfMaterials::GetFallbackMaterial(main->material, cjk->material);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), id);  // a new one (its memory may be the old one's)

    // Materials the cache did not make are left alone.
    SdfMaterials::AddFallbackMaterialReference(cjk->material);
    // Adding and releasing on a font's own material must not start a count, or the release would
    // destroy a material the font still uses.
    SdfMaterials::ReleaseFallbackMaterial(cjk->material);
    EXPECT_EQ(SdfMaterials::FallbackMaterialReferenceCount(cjk->material), -1);
    Frames(1);
    EXPECT_FALSE(IsNull(cjk->material));
}

TEST_F(SdfMaterialsTest, ACachedMaterialDestroyedFromOutsideIsMadeAgain) {
    SdfFontAsset* main = MakeSyntheticSdfFont();
    SyntheticFontOptions options;
    options.name = "Cjk";
    SdfFontAsset* cjk = MakeSyntheticSdfFont(options);
    Material* fallback = SdfMaterials::GetFallbackMaterial(main->material, cjk->material);
    // This reference is never released, so the count of 0 at the end shows that the new material
    // does not inherit it.
    SdfMaterials::AddFallbackMaterialReference(fallback);
    // Destroying the object directly goes around ReleaseFallbackMaterial, so the next lookup has
    // to notice by itself that the cached one is dead.
    Object::DestroyImmediate(fallback);
    Material* again = SdfMaterials::GetFallbackMaterial(main->material, cjk->material);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(IsNull(again));
    EXPECT_EQ(SdfMaterials::FallbackMaterialReferenceCount(again), 0);
}

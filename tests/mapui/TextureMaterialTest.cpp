/*
 * Follows a texture region on its way to a material and checks each step. An NTexture wraps a
 * sprite and passes material requests to its root, which keeps one MaterialManager per shader; the
 * manager then picks a material by flags, blend mode and group. Whether a material may be handed
 * to another group depends on how many frames ago it was last used, so the calls to Frames are
 * part of what is tested. The remaining tests cover blend factors, shader lookup with its
 * fallback, property ids, colour conversion and wrap modes.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/render/Shader.h"
#include "mapui/BlendModeUtils.h"
#include "mapui/MaterialManager.h"
#include "mapui/NTexture.h"
#include "mapui/ShaderConfig.h"

namespace {

using MapUI::BlendMode;
using MapUI::MaterialManager;
using MapUI::NTexture;

// The shared texture is 64 by 32: unequal sides reveal a mix-up of width and height, and powers of
// two keep the UV quotients exact, so they can be compared with plain equality.
class TextureMaterialTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        texture_ = Orvel::Texture2D::Create(64, 32, "atlas");
    }
    Orvel::Sprite* SpriteAt(Orvel::Rect rect) {
        return Orvel::Sprite::Create(texture_, rect, {0.5f, 0.5f});
    }
    // Keeps only entries of type Warning, in the order logged, so other log output does not
    // disturb the comparisons.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> found;
        for (const auto& e : log.entries())
            if (e.type == Orvel::LogType::Warning) found.push_back(e.message);
        return found;
    }

    Orvel::Texture2D* texture_ = nullptr;
};

TEST_F(TextureMaterialTest, AWrapperMeasuresItsRegionFromTheTopAndItsUVsFromTheBottom) {
    struct Row {
        Orvel::Rect rect;
        Orvel::Rect region;
        Orvel::Rect uv;
    };
    // The region's y is texture height minus sprite y minus sprite height: 32 - 0 - 8 = 24 in the
    // first row, 32 - 24 - 8 = 0 in the last. The UVs divide by the texture size without flipping,
    // so 48 / 64 and 24 / 32 both give 0.75.
    const Row rows[] = {
        {{0, 0, 16, 8}, {0, 24, 16, 8}, {0, 0, 0.25f, 0.25f}},
        {{16, 8, 32, 16}, {16, 8, 32, 16}, {0.25f, 0.25f, 0.5f, 0.5f}},
        {{48, 24, 16, 8}, {48, 0, 16, 8}, {0.75f, 0.75f, 0.25f, 0.25f}},
    };
    for (const Row& row : rows) {
        const NTexture wrapper(SpriteAt(row.rect));
        EXPECT_EQ(wrapper.region(), row.region);
        EXPECT_EQ(wrapper.uvRect, row.uv);
        EXPECT_EQ(wrapper.width(), static_cast<int32_t>(row.rect.width));
        EXPECT_EQ(wrapper.nativeTexture(), texture_);
        EXPECT_EQ(wrapper.alphaTexture(), nullptr);
        EXPECT_EQ(wrapper.GetDrawRect({1, 2, 3, 4}), (Orvel::Rect{1, 2, 3, 4}));
    }
    EXPECT_THROW(NTexture(nullptr), std::invalid_argument);
}

TEST_F(TextureMaterialTest, OneMaterialManagerPerShaderOnTheRoot) {
    auto root = std::make_shared<NTexture>(SpriteAt({0, 0, 8, 8}));
    NTexture child(root, SpriteAt({8, 0, 8, 8}));
    EXPECT_EQ(child.root(), root.get());
    // Asked through the child first, then through the root: the same pointer must come back, or
    // two regions of one texture would get different materials and could not be grouped.
    MaterialManager* image = child.GetMaterialManager("ZENDRI/UI/MapUI");
    EXPECT_EQ(root->GetMaterialManager("ZENDRI/UI/MapUI"), image);
    EXPECT_NE(root->GetMaterialManager("UI/Default"), image);
    EXPECT_EQ(image->shader(), Orvel::Shader::Find("ZENDRI/UI/MapUI"));
}

TEST_F(TextureMaterialTest, ImagesGetTheSameMaterialInEveryFrame) {
    NTexture root(SpriteAt({0, 0, 8, 8}));
    MaterialManager* manager = root.GetMaterialManager("ZENDRI/UI/MapUI");
    Orvel::Material* first = manager->GetMaterial(0, BlendMode::Normal, 0);
    Frames(5);
    EXPECT_EQ(manager->GetMaterial(0, BlendMode::Normal, 0), first);
    EXPECT_EQ(first->mainTexture(), texture_);
    EXPECT_FALSE(first->HasProperty("_BlendSrcFactor")) << "Normal keeps the shader's blending";
}

// Group 0 uses the first material in the starting frame. One frame later it is still too recent
// for group 1, which gets a new one. Two frames after that it has been idle long enough, and group
// 2 receives it with the factors of Add written over it. Normal and Add therefore draw from the
// same list.
TEST_F(TextureMaterialTest, AnEntryIdleForTwoFramesIsReusedForAnotherGroup) {
    NTexture root(SpriteAt({0, 0, 8, 8}));
    MaterialManager* manager = root.GetMaterialManager("ZENDRI/UI/MapUI");
    Orvel::Material* first = manager->GetMaterial(0, BlendMode::Normal, 0);
    Frames(1);
    Orvel::Material* busy = manager->GetMaterial(0, BlendMode::Normal, 1);
    EXPECT_NE(busy, first) << "used in the frame before: not idle";
    Frames(2);
    Orvel::Material* reused = manager->GetMaterial(0, BlendMode::Add, 2);
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reused->GetFloat("_BlendSrcFactor"), 5.0f);
    EXPECT_EQ(reused->GetFloat("_BlendDstFactor"), 1.0f);
    EXPECT_EQ(reused->GetFloat("_ColorOption"), 0.0f);
}

TEST_F(TextureMaterialTest, PremultipliedModesGetTheirOwnMaterials) {
    NTexture root(SpriteAt({0, 0, 8, 8}));
    MaterialManager* manager = root.GetMaterialManager("ZENDRI/UI/MapUI");
    Orvel::Material* normal = manager->GetMaterial(0, BlendMode::Normal, 0);
    // After three frames the Normal material would be idle enough to reuse, so getting another one
    // here shows that the lists are separate and not that the first was busy.
    Frames(3);
    Orvel::Material* multiply = manager->GetMaterial(0, BlendMode::Multiply, 0);
    EXPECT_NE(multiply, normal) << "flag 32 keys another list";
    EXPECT_EQ(multiply->GetFloat("_BlendSrcFactor"), 2.0f);
    EXPECT_EQ(multiply->GetFloat("_BlendDstFactor"), 10.0f);
    EXPECT_EQ(multiply->GetFloat("_ColorOption"), 1.0f);
}

TEST_F(TextureMaterialTest, KeywordFlagsTurnOnTheirKeywords) {
    NTexture root(SpriteAt({0, 0, 8, 8}));
    MaterialManager* manager = root.GetMaterialManager("ZENDRI/UI/MapUI");
    // An empty keyword adds nothing and a repeated one sets its bit once: 64 + 128 = 192. Asked
    // for alone, GLOW still gives 128, so its bit does not depend on its place in the call.
    EXPECT_EQ(manager->GetFlagsByKeywords({"OUTLINE", "", "GLOW", "OUTLINE"}), (1 << 6) | (1 << 7));
    EXPECT_EQ(manager->GetFlagsByKeywords({"GLOW"}), 1 << 7);
    Orvel::Material* material = manager->GetMaterial(1 | 4 | 8 | (1 << 7), BlendMode::Normal, 0);
    EXPECT_TRUE(material->IsKeywordEnabled("CLIPPED"));
    EXPECT_TRUE(material->IsKeywordEnabled("ALPHA_MASK"));
    EXPECT_TRUE(material->IsKeywordEnabled("GLOW"));
    EXPECT_FALSE(material->IsKeywordEnabled("OUTLINE"));
    EXPECT_FALSE(material->IsKeywordEnabled("SOFT_CLIPPED"));
}

TEST_F(TextureMaterialTest, TheBlendTableAsWrittenOntoMaterials) {
    struct Row {
        BlendMode mode;
        float src, dst, option;
    };
    const Row rows[] = {{BlendMode::Normal, 5, 10, 0},  {BlendMode::None, 1, 1, 0},
                        {BlendMode::Add, 5, 1, 0},      {BlendMode::Multiply, 2, 10, 1},
                        {BlendMode::Screen, 1, 6, 1},   {BlendMode::Erase, 0, 10, 0},
                        {BlendMode::Mask, 0, 5, 0},     {BlendMode::Below, 8, 7, 0},
                        {BlendMode::Off, 1, 0, 0},      {BlendMode::One_OneMinusSrcAlpha, 1, 10, 0},
                        {BlendMode::Custom1, 5, 10, 0}, {BlendMode::Custom3, 5, 10, 0}};
    // One material serves all rows, so each mode must also overwrite what the last one left: Erase
    // after Screen has to bring _ColorOption back from 1 to 0. Normal is written out here too,
    // unlike on the materials handed out by the manager.
    Orvel::Material* material = Orvel::Material::Create("ZENDRI/UI/MapUI");
    for (const Row& row : rows) {
        MapUI::BlendModeUtils::Apply(material, row.mode);
        EXPECT_EQ(material->GetFloat("_BlendSrcFactor"), row.src) << int(row.mode);
        EXPECT_EQ(material->GetFloat("_BlendDstFactor"), row.dst) << int(row.mode);
        EXPECT_EQ(material->GetFloat("_ColorOption"), row.option) << int(row.mode);
    }
}

TEST_F(TextureMaterialTest, ShadersAreFoundByName) {
    ASSERT_NE(Orvel::Shader::Find("UI/Default"), nullptr);
    ASSERT_NE(Orvel::Shader::Find("ZENDRI/UI/MapUI"), nullptr);
    EXPECT_EQ(Orvel::Shader::Find("ZENDRI/UI/MapUI")->name(), "ZENDRI/UI/MapUI");
    EXPECT_EQ(Orvel::Shader::Find("No/Such/Shader"), nullptr);
    EXPECT_EQ(Orvel::Shader::Find(""), nullptr);
    EXPECT_EQ(MapUI::ShaderConfig::GetShader("ZENDRI/UI/MapUI"),
              Orvel::Shader::Find("ZENDRI/UI/MapUI"));
    // Shader::Find returns null for unknown names without logging; the warning belongs to
    // ShaderConfig::GetShader.
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(TextureMaterialTest, AMissingShaderWarnsAndFallsBackToTheDefault) {
    EXPECT_EQ(MapUI::ShaderConfig::GetShader("ZENDRI/UI/Gone"), Orvel::Shader::Find("UI/Default"));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"MapUI: shader not found: ZENDRI/UI/Gone"});

    // A replaced lookup that knows nothing sends the image shader to the
    // fallback too.
    const auto saved = MapUI::ShaderConfig::Get;
    // The lookup is shared by all users of ShaderConfig, so it is put back below. The checks in
    // between are EXPECT, which carries on after a mismatch, so a failed comparison does not skip
    // the restore.
    MapUI::ShaderConfig::Get = [](std::string_view) { return nullptr; };
    NTexture root(SpriteAt({0, 0, 8, 8}));
    EXPECT_EQ(root.GetMaterialManager("ZENDRI/UI/MapUI")->shader(),
              Orvel::Shader::Find("UI/Default"));
    MapUI::ShaderConfig::Get = saved;
    EXPECT_EQ(Warnings().back(), "MapUI: shader not found: ZENDRI/UI/MapUI");
}

TEST_F(TextureMaterialTest, PropertyIdsAreStablePerName) {
    EXPECT_EQ(MapUI::ShaderConfig::ID_ClipBox, Orvel::Shader::PropertyToID("_ClipBox"));
    // The constant's name differs from the property it stands for, _StencilRef.
    EXPECT_EQ(MapUI::ShaderConfig::ID_Stencil2, Orvel::Shader::PropertyToID("_StencilRef"));
    EXPECT_NE(MapUI::ShaderConfig::ID_ClipBox, MapUI::ShaderConfig::ID_ClipSoftness);
}

TEST_F(TextureMaterialTest, GammaToLinearFollowsTheSrgbCurve) {
    // Covers both branches of the curve: 0.5 takes the power part, ((0.5 + 0.055) / 1.055) ^ 2.4 =
    // 0.21404, while 0.04 lies below the threshold of 0.04045 and is divided by 12.92. Alpha is
    // not converted.
    const Orvel::Color c = Orvel::Color{0.5f, 0.04f, 1, 0.3f}.linear();
    EXPECT_NEAR(c.r, 0.21404f, 1e-5f);
    EXPECT_FLOAT_EQ(c.g, 0.04f / 12.92f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 0.3f);
}

TEST_F(TextureMaterialTest, TexturesRepeatUnlessSetOtherwise) {
    EXPECT_EQ(texture_->wrapMode(), Orvel::TextureWrapMode::Repeat);
    texture_->SetWrapMode(Orvel::TextureWrapMode::Mirror);
    EXPECT_EQ(texture_->wrapMode(), Orvel::TextureWrapMode::Mirror);
}

}  // namespace

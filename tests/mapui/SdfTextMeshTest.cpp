/*
 * Checks what a text layout writes into its meshes and what may change there without a new layout.
 * Frame() runs the pending layout, which fills the main mesh and one child mesh for each further
 * material. Afterwards UpdateSDFScale and SetTextAlpha patch the second UVs and the vertex colours
 * of all those meshes in place. Both hold back while a layout is pending, because that layout will
 * write the current scale and alpha itself.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SdfTextFixture.h"

namespace {

class SdfTextMeshTest : public SdfTextTest {
protected:
    // Second-UV y of every vertex of the mesh.
    static std::vector<float> SdfFactors(const Orvel::Mesh* mesh) {
        std::vector<float> out;
        for (const Orvel::Vector2& uv2 : mesh->uv2()) out.push_back(uv2.y);
        return out;
    }
    static std::vector<int> Alphas(const Orvel::Mesh* mesh) {
        std::vector<int> out;
        for (const Orvel::Color& c : mesh->colors()) out.push_back(Alpha8(c));
        return out;
    }
    // Turns a colour channel back into its byte. Rounding is needed since a stored n / 255 may
    // come back slightly below n when multiplied.
    static int Byte(float v) { return static_cast<int>(std::lround(v * 255)); }
};

// Each coordinate is scaled by 511 and truncated, and x is then shifted up by a factor of 4096.
// For (1, 1) this is 511 * 4096 + 511 = 2093567. For (0.5, 0.5) both parts are 255.5 cut to 255,
// giving 255 * 4096 + 255 = 1044735.
TEST_F(SdfTextMeshTest, PackUVGivesTheCornerCodes) {
    struct Case {
        float x, y, packed;
    };
    const std::vector<Case> cases = {
        {0, 0, 0}, {0, 1, 511}, {1, 1, 2093567}, {1, 0, 2093056}, {0.5f, 0.5f, 1044735}};
    for (const Case& c : cases) EXPECT_EQ(MapUI::MapSdfText::PackUV(c.x, c.y), c.packed);
}

TEST_F(SdfTextMeshTest, AQuadCarriesCornerCodesSdfFactorAtlasCoordinatesAndTheColour) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "A");
    Frame();
    const Orvel::Mesh* mesh = text->m_mesh.Get();
    ASSERT_GE(mesh->vertexCount(), 4);
    const MapUI::SdfCharacterInfo& record = text->m_textInfo.characterInfo[0];
    ASSERT_TRUE(record.isVisible);
    // The default font size 36 over the font's point size 10 gives 3.6. At world scale 1 the same
    // number is the SDF factor in the second UV.
    EXPECT_FLOAT_EQ(record.scale, 3.6f);
    // The packed corners (0, 0), (0, 1), (1, 1) and (1, 0), in the vertex order bottom-left,
    // top-left, top-right, bottom-right.
    const std::vector<float> codes = {0, 511, 2093567, 2093056};
    for (size_t v = 0; v < 4; ++v) {
        EXPECT_EQ(mesh->uv2()[v].x, codes[v]) << v;
        EXPECT_FLOAT_EQ(mesh->uv2()[v].y, 3.6f) << v;
    }
    // Bottom-left, top-left, top-right, bottom-right around the glyph's
    // rectangle, widened by the material's padding.
    const Orvel::GlyphRect& g = record.textElement.glyph->glyphRect;
    const float p = text->m_padding;
    EXPECT_FLOAT_EQ(p, 3);
    // Dividing by the atlas side of 256 turns texels into texture coordinates. The padding of 3 is
    // added on all four sides, so the quad also covers the distance field around the glyph.
    const float left = (g.x - p) / 256, right = (g.x + g.width + p) / 256;
    const float bottom = (g.y - p) / 256, top = (g.y + g.height + p) / 256;
    const std::vector<Orvel::Vector2> uvs = {
        {left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (size_t v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(mesh->uv()[v].x, uvs[v].x) << v;
        EXPECT_FLOAT_EQ(mesh->uv()[v].y, uvs[v].y) << v;
    }
    EXPECT_TRUE(mesh->vertices()[0] == record.vertex_BL.position);
    EXPECT_TRUE(mesh->vertices()[1] == record.vertex_TL.position);
    EXPECT_TRUE(mesh->vertices()[2] == record.vertex_TR.position);
    EXPECT_TRUE(mesh->vertices()[3] == record.vertex_BR.position);
    EXPECT_LT(mesh->vertices()[0].x, mesh->vertices()[2].x);
    EXPECT_LT(mesh->vertices()[0].y, mesh->vertices()[1].y);
    // Two triangles share the diagonal from corner 0 to corner 2.
    const std::vector<int32_t> firstQuad = {0, 1, 2, 2, 3, 0};
    const std::vector<int32_t>& triangles = mesh->GetTriangles(0);
    // Twelve indices are two quads: even a one-letter text has a spare quad behind it, whose
    // indices begin at vertex 4.
    ASSERT_GE(triangles.size(), 12u);
    EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.begin() + 6), firstQuad);
    EXPECT_EQ(triangles[6], 4);
    EXPECT_TRUE(mesh->normals()[0] == (Orvel::Vector3{0, 0, -1}));
    EXPECT_TRUE(mesh->tangents()[0] == (Orvel::Vector4{-1, 0, 0, 1}));
    EXPECT_EQ(Alphas(mesh)[0], 255);
    EXPECT_EQ(Byte(mesh->colors()[0].r), 255);
}

TEST_F(SdfTextMeshTest, TheColourGoesToLinearSpaceAndItsAlphaNeverReachesTheMesh) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "A");
    text->SetTextColor(0.5f, 0.25f, 1, 0.1f);
    Frame();
    const Orvel::Color c = text->m_mesh->colors()[0];
    // The channel is truncated to a byte when it is written, so the expected value is cut in the
    // same way and not rounded.
    EXPECT_EQ(Byte(c.r), static_cast<int>(Orvel::Color::GammaToLinearSpace(0.5f) * 255));
    EXPECT_EQ(Byte(c.g), static_cast<int>(Orvel::Color::GammaToLinearSpace(0.25f) * 255));
    EXPECT_EQ(Byte(c.b), 255);
    // The colour's alpha of 0.1 is dropped; the mesh alpha is set through SetTextAlpha.
    EXPECT_EQ(Alpha8(c), 255);
    // Out of range or NaN channels are clamped, not wrapped.
    text->SetTextColor(2, -1, std::numeric_limits<float>::quiet_NaN(), 1);
    Frame();
    const Orvel::Color d = text->m_mesh->colors()[0];
    // 2 is held at 1, -1 at 0, and NaN becomes 0.
    EXPECT_EQ(Byte(d.r), 255);
    EXPECT_EQ(Byte(d.g), 0);
    EXPECT_EQ(Byte(d.b), 0);
}

// The factor is 3.6 times the absolute world scale, so 2 and -2 both give 7.2. The scale 0 step
// must leave the factors alone: once they were 0, no ratio between scales could bring them back,
// and the following step to 3 would not reach 10.8.
TEST_F(SdfTextMeshTest, TheSdfRescaleFollowsTheWorldScaleWithoutALayout) {
    struct Step {
        float scaleY;
        float factor;  // expected second-UV y of every character vertex
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"doubled", {{2, 7.2f}}},
        {"a change of 0.00005 does nothing", {{1.00005f, 3.6f}, {1.00005f, 3.6f}}},
        {"a mirrored scale keeps the factors' sign", {{2, 7.2f}, {-2, 7.2f}, {-1, 3.6f}}},
        {"-1 after 1 keeps the signs, and later rescales still work", {{-1, 3.6f}, {-2, 7.2f}}},
        {"scale 0 is refused", {{0, 3.6f}, {3, 10.8f}}},
    };
    MakeManager();
    AddFallbackFont({0x4E2D});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapUI::MapSdfText* text = AddText("label", "A\xE4\xB8\xAD");
        Frame();
        const Orvel::Mesh* main = text->m_mesh.Get();
        const Orvel::Mesh* child = ChildMesh(text, 1)->mesh();
        // Copies, not references, so that the comparison after the steps is with the values from
        // before the rescale.
        const std::vector<Orvel::Vector3> positions = main->vertices();
        const std::vector<Orvel::Vector2> uvs = main->uv();
        for (const Step& step : c.steps) {
            text->transform()->SetLocalScale({1, step.scaleY, 1});
            text->UpdateSDFScale();
            for (const Orvel::Mesh* mesh : {main, child}) {
                const std::vector<float> factors = SdfFactors(mesh);
                // One character per mesh, so the first four vertices are its quad and the rest is
                // spare.
                for (size_t v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(factors[v], step.factor) << v;
            }
        }
        EXPECT_TRUE(main->vertices() == positions) << "positions stay";
        EXPECT_TRUE(main->uv() == uvs);
        // Each case needs a new text laid out at scale 1, as its steps build on one another.
        Orvel::Object::DestroyImmediate(text->gameObject());
    }
}

TEST_F(SdfTextMeshTest, NoRescaleWhileALayoutIsPendingOrBeforeTheFirstLayout) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "A");
    text->transform()->SetLocalScale({1, 2, 1});
    text->UpdateSDFScale();
    // -1 marks that no layout has recorded a scale yet.
    EXPECT_EQ(text->m_previousLossyScaleY, -1) << "never laid out: nothing to rescale";
    Frame();
    EXPECT_FLOAT_EQ(SdfFactors(text->m_mesh.Get())[0], 7.2f) << "laid out at scale 2";
    text->SetText("B");
    // The scale changes while the new text waits. The old quads keep 7.2, and the layout then uses
    // scale 4 directly: 3.6 * 4 = 14.4.
    text->transform()->SetLocalScale({1, 4, 1});
    text->UpdateSDFScale();
    EXPECT_FLOAT_EQ(SdfFactors(text->m_mesh.Get())[0], 7.2f) << "pending";
    Frame();
    EXPECT_FLOAT_EQ(SdfFactors(text->m_mesh.Get())[0], 14.4f);
}

TEST_F(SdfTextMeshTest, AlphaHalfGives127AtOnceOrThroughThePendingLayout) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    MapUI::MapSdfText* text = AddText("label", "A\xE4\xB8\xAD");
    Frame();
    const Orvel::Mesh* main = text->m_mesh.Get();
    const Orvel::Mesh* child = ChildMesh(text, 1)->mesh();
    // 0.5 * 255 = 127.5 is truncated to 127. The bytes are written into the main and the child
    // mesh without a layout.
    text->SetTextAlpha(0.5f);
    for (const Orvel::Mesh* mesh : {main, child})
        for (int a : Alphas(mesh)) EXPECT_EQ(a, 127);
    EXPECT_TRUE(manager_->_updateContents.empty()) << "the alpha never queues";

    // Back to full alpha while nothing is pending, so the meshes hold 255 before the next change
    // has to wait.
    text->SetTextAlpha(1);
    text->SetText("AB\xE4\xB8\xAD");
    text->SetTextAlpha(0.5f);
    EXPECT_EQ(Alphas(main)[0], 255) << "pending: nothing changes yet";
    Frame();
    for (const Orvel::Mesh* mesh : {main, child}) {
        const std::vector<int> alphas = Alphas(mesh);
        for (size_t v = 0; v < 4; ++v) EXPECT_EQ(alphas[v], 127) << v;
    }
}

TEST_F(SdfTextMeshTest, AlphaFactorsAreClampedBeforeTheyBecomeBytes) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "A");
    Frame();
    const std::vector<std::pair<float, int>> cases = {
        {2, 255}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, 63}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto [alpha, expected] = cases[i];
        text->SetTextAlpha(alpha);
        EXPECT_EQ(Alphas(text->m_mesh.Get())[0], expected) << alpha;
        // The number makes the text differ each time; an equal text would queue no layout and the
        // second check would prove nothing.
        text->SetText("A" + std::to_string(i));
        Frame();
        EXPECT_EQ(Alphas(text->m_mesh.Get())[0], expected) << alpha << " through a layout";
    }
}

TEST_F(SdfTextMeshTest, AGroupIdReachesTheChildMeshesAtEveryLayout) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    // MakeText leaves the text outside the container, so the group id can be set before set-up
    // reads it.
    MapUI::MapSdfText* text = MakeText(world_, "label", font_);
    text->groupId = 3;
    manager_->RootContainerAddChild(text);
    EXPECT_EQ(text->GetRenderer()->sortingOrder(), 3);
    text->SetText("A\xE4\xB8\xAD");
    Frame();
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->RenderingOrder(), 3);
    EXPECT_EQ(child->renderer()->sortingOrder(), 3);
    // The child's order is changed behind the text's back to show that the next layout writes the
    // group id again, not just when the child is made.
    child->SetRenderingOrder(9);
    text->SetText("B\xE4\xB8\xAD");
    Frame();
    EXPECT_EQ(child->RenderingOrder(), 3);
    EXPECT_EQ(child->renderer()->sortingOrder(), 3);
}

TEST_F(SdfTextMeshTest, BuffersGrowByPowersOfTwoAndUnusedQuadsSitAtZero) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "AB");
    Frame();
    const Orvel::Mesh* mesh = text->m_mesh.Get();
    // The first buffer is exact: two characters and one spare quad.
    EXPECT_EQ(mesh->vertexCount(), 3 * 4) << "one quad more than the characters";
    text->SetText(std::string(40, 'x'));
    Frame();
    // 40 characters no longer fit, so the buffer grows to the next power of two, 64 quads, with 4
    // vertices and 6 indices each.
    EXPECT_EQ(mesh->vertexCount(), 64 * 4);
    EXPECT_EQ(mesh->GetTriangles(0).size(), 64u * 6);
    text->SetText("A");
    Frame();
    EXPECT_EQ(mesh->vertexCount(), 64 * 4) << "buffers never shrink";
    // The old 'x' quads must be moved to the origin, or they would stay visible behind the shorter
    // text.
    for (size_t v = 4; v < mesh->vertices().size(); ++v)
        ASSERT_TRUE(mesh->vertices()[v] == Orvel::Vector3{}) << v;
    // This counts the vertices in use, unlike the mesh's own count, which is the buffer size.
    EXPECT_EQ(text->m_textInfo.meshInfo[0].vertexCount, 4);
}

TEST_F(SdfTextMeshTest, AnEmptyOrNullTextClearsTheMesh) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "AB");
    Frame();
    for (std::optional<std::string_view> value :
         {std::optional<std::string_view>(""), std::optional<std::string_view>()}) {
        // Puts quads back before each value, so there is something to clear.
        text->SetText("AB");
        Frame();
        text->SetText(value);
        Frame();
        for (const Orvel::Vector3& v : text->m_mesh->vertices()) ASSERT_TRUE(v == Orvel::Vector3{});
    }
}

TEST_F(SdfTextMeshTest, AChildDestroyedFromOutsideIsMadeAgain) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    MapUI::MapSdfText* text = AddText("label", "A\xE4\xB8\xAD");
    Frame();
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    // The text still has this child in slot 1. The rescale and the alpha change that follow have
    // to cope with the dead entry before the layout makes a new child.
    Orvel::Object::DestroyImmediate(child->gameObject());
    text->transform()->SetLocalScale({1, 2, 1});
    text->UpdateSDFScale();
    text->SetTextAlpha(0.5f);
    text->SetText("B\xE4\xB8\xAD");
    Frame();
    MapUI::MapText_SubMesh* again = ChildMesh(text, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, child);
    EXPECT_TRUE(again->Visible());
    // The new child starts with the alpha set while no child existed, so the text itself keeps the
    // value.
    EXPECT_EQ(Alphas(again->mesh())[0], 127);
}

}  // namespace

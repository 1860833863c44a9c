/*
 * Checks what CommandBuffer accepts and stores for instanced draws, then the property blocks,
 * shader passes and textures that drawing relies on. The fixture resets the engine and then builds
 * a one-triangle mesh, a material and numbered matrices. Draws go into the buffer and are read
 * back through drawInstancedRecords, without anything being rendered here. A record has to stand
 * apart from the caller's matrices and property block, while mesh and material are compared as
 * plain pointers.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/Material.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

using namespace Orvel;

namespace {

// The raw pointers belong to the engine, whose reset in the base fixture destroys the objects, so
// no test frees them.
class CommandBufferTest : public EngineTest {
protected:
    // The base SetUp has to come first: it resets the engine, which would destroy a mesh or
    // material made before it.
    void SetUp() override {
        EngineTest::SetUp();
        mesh = Mesh::Create("rock");
        mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
        mesh->SetTriangles({0, 1, 2}, 0);
        material = Material::Create("Scene/Trim", "trim");
        // 1100 is more than the 1023 instances one draw may take, so the limit can be exceeded
        // without running out of matrices. Matrix i is moved to x = i, which lets a test tell from
        // a position which matrix was copied.
        matrices.assign(1100, Matrix4x4::identity());
        for (size_t i = 0; i < matrices.size(); ++i)
            matrices[i] = Matrix4x4::Translate({static_cast<float>(i), 0, 0});
    }

    Mesh* mesh = nullptr;
    Material* material = nullptr;
    std::vector<Matrix4x4> matrices;
};

TEST_F(CommandBufferTest, RefusesBadDrawsAndRecordsNothingForThem) {
    CommandBuffer cmd("scenery");
    // The pointer stays readable after DestroyImmediate because the memory is kept until the end
    // of a frame, and no frame runs in this test.
    Mesh* dead = Mesh::Create();
    Object::DestroyImmediate(dead);
    // Each row breaks a single rule and is otherwise valid. For example 1024 instances come with
    // 1100 matrices, so the instance limit is what refuses them, while 11 out of 10 matrices is
    // far below that limit and fails on the span's size.
    struct Case {
        const char* what;
        Mesh* mesh;
        int32_t submesh;
        Material* material;
        int32_t pass;
        size_t matrices;
        int32_t count;
    } cases[] = {
        {"1024 instances", mesh, 0, material, 0, 1100, 1024},
        {"negative count", mesh, 0, material, 0, 1100, -1},
        {"more than the matrices", mesh, 0, material, 0, 10, 11},
        {"no mesh", nullptr, 0, material, 0, 10, 1},
        {"destroyed mesh", dead, 0, material, 0, 10, 1},
        {"no material", mesh, 0, nullptr, 0, 10, 1},
        {"sub-mesh beyond", mesh, 1, material, 0, 10, 1},
        {"negative sub-mesh", mesh, -1, material, 0, 10, 1},
        {"negative pass", mesh, 0, material, -1, 10, 1},
    };
    for (const auto& c : cases)
        EXPECT_THROW(cmd.DrawMeshInstanced(c.mesh, c.submesh, c.material, c.pass,
                                           std::span(matrices).first(c.matrices), c.count),
                     std::invalid_argument)
            << c.what;
    // A refused draw must throw before it is appended; a half-checked record would show up here.
    EXPECT_TRUE(cmd.drawInstancedRecords().empty());
}

TEST_F(CommandBufferTest, RecordsCopiesOfTheFirstCountMatricesAndTheProperties) {
    CommandBuffer cmd;
    MaterialPropertyBlock block;
    const float tex[] = {1, 2, 3};
    block.SetFloatArray("_TexIndex", tex);
    // All 1100 matrices are passed with a count of 1023, so the record must cut the span down to
    // the count.
    cmd.DrawMeshInstanced(mesh, 0, material, 0, matrices, CommandBuffer::kMaxInstances, &block);
    // The span starts at matrix 1023 and holds the remaining 77, of which 5 are drawn. Pass 1 is
    // accepted although the material has been given no pass list.
    cmd.DrawMeshInstanced(mesh, 0, material, 1, std::span(matrices).subspan(1023), 5);
    // A count of zero is valid and still leaves a record, which makes three in all.
    cmd.DrawMeshInstanced(mesh, 0, material, 0, matrices, 0);
    // What the caller changes afterwards does not reach the records.
    matrices[0] = Matrix4x4::zero();
    block.SetFloatArray("_TexIndex", std::vector<float>{9});
    block.SetFloat("_Later", 1);

    const auto& records = cmd.drawInstancedRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].count, 1023);
    ASSERT_EQ(records[0].matrices.size(), 1023u);
    EXPECT_EQ(records[0].matrices[0], Matrix4x4::identity());
    // Index 1022 is the last of 1023 matrices, and its x of 1022 shows that the copy kept the
    // order.
    EXPECT_EQ(records[0].matrices[1022].GetPosition(), (Vector3{1022, 0, 0}));
    ASSERT_TRUE(records[0].properties.has_value());
    const auto copied = records[0].properties->GetFloatArray("_TexIndex");
    EXPECT_EQ(std::vector<float>(copied.begin(), copied.end()), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(records[0].properties->HasProperty("_Later"));
    EXPECT_EQ(records[1].shaderPass, 1);
    EXPECT_EQ(records[1].matrices.front().GetPosition(), (Vector3{1023, 0, 0}));
    // A draw without a block stores no properties at all, which differs from storing an empty
    // block.
    EXPECT_FALSE(records[1].properties.has_value());
    EXPECT_EQ(records[2].count, 0);
    EXPECT_EQ(records[0].mesh, mesh);
    EXPECT_EQ(records[0].material, material);
    cmd.Clear();
    EXPECT_TRUE(cmd.drawInstancedRecords().empty());
}

TEST_F(CommandBufferTest, PropertyBlocksKeepValuesByName) {
    MaterialPropertyBlock block;
    EXPECT_TRUE(block.isEmpty());
    EXPECT_TRUE(block.GetFloatArray("_None").empty());
    block.SetFloat("_A", 2);
    block.SetVector("_V", {1, 2, 3, 4});
    block.SetFloatArray("_Arr", std::vector<float>{5, 6});
    // Setting a name again replaces the whole array, so one element is left and not three.
    block.SetFloatArray("_Arr", std::vector<float>{7});
    EXPECT_EQ(block.GetFloat("_A"), 2);
    // A name that was never set reads as zero, and as an empty array above, without an error.
    EXPECT_EQ(block.GetFloat("_None"), 0);
    EXPECT_EQ(block.GetVector("_V"), (Vector4{1, 2, 3, 4}));
    ASSERT_EQ(block.GetFloatArray("_Arr").size(), 1u);
    EXPECT_EQ(block.GetFloatArray("_Arr")[0], 7);
    block.Clear();
    EXPECT_TRUE(block.isEmpty());
}

TEST_F(CommandBufferTest, ShaderPassesAreEnabledWhenTheShaderHasThemAndNotDisabled) {
    EXPECT_FALSE(material->GetShaderPassEnabled("DepthPre"));  // no passes yet
    // The pass is switched off before the material knows it. The setting is kept by name and takes
    // effect once the pass list arrives.
    material->SetShaderPassEnabled("DepthPre", false);
    material->SetShaderPasses({"Forward", "DepthPre"});
    struct Case {
        const char* pass;
        bool enabled;
        int32_t index;
    } cases[] = {{"Forward", true, 0}, {"DepthPre", false, 1}, {"ShadowCaster", false, -1}};
    // Being enabled and being found are separate: DepthPre is disabled yet keeps index 1, while
    // the unknown ShadowCaster gives false and -1.
    for (const auto& c : cases) {
        EXPECT_EQ(material->GetShaderPassEnabled(c.pass), c.enabled) << c.pass;
        EXPECT_EQ(material->FindPass(c.pass), c.index) << c.pass;
    }
    material->SetShaderPassEnabled("DepthPre", true);
    EXPECT_TRUE(material->GetShaderPassEnabled("DepthPre"));
    material->SetShaderPassEnabled("Forward", false);
    // The copy takes over the pass list as well as the disabled names, so Forward stays off and
    // DepthPre stays on.
    Material* copy = Material::Create(*material);
    EXPECT_FALSE(copy->GetShaderPassEnabled("Forward"));
    EXPECT_TRUE(copy->GetShaderPassEnabled("DepthPre"));
}

TEST_F(CommandBufferTest, GlobalTexturesAndTheBlackTexture) {
    Texture2D* black = Texture2D::blackTexture();
    ASSERT_NE(black, nullptr);
    // Repeated calls return the same texture, so callers share it.
    EXPECT_EQ(black, Texture2D::blackTexture());
    EXPECT_EQ(black->width(), 4);
    EXPECT_EQ(black->GetPixel(3, 3), (Color32{0, 0, 0, 255}));
    EXPECT_FALSE(black->isDirty());

    EXPECT_EQ(Shader::GetGlobalTexture("_TerrainMap"), nullptr);
    Texture2D* map = Texture2D::Create(8, 8, "terrain");
    Shader::SetGlobalTexture("_TerrainMap", map);
    EXPECT_EQ(Shader::GetGlobalTexture("_TerrainMap"), map);
    Shader::SetGlobalTexture("_TerrainMap", black);
    EXPECT_EQ(Shader::GetGlobalTexture("_TerrainMap"), black);
    Shader::SetGlobalTexture("_TerrainMap", map);
    // The global slot does not keep a texture alive, and once the texture is destroyed the lookup
    // gives null instead of a stale pointer.
    Object::DestroyImmediate(map);
    EXPECT_EQ(Shader::GetGlobalTexture("_TerrainMap"), nullptr);

    // A reset engine makes its black texture again.
    Engine::Reset();
    Texture2D* again = Texture2D::blackTexture();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDestroyed());
}

}  // namespace

/*
 * Checks the rules a Mesh enforces on its data: channels match the vertex count, triangle indices
 * stay within the vertices, and the index format limits how many vertices there may be. Setters
 * that would break a rule throw and leave the old data in place, which several cases confirm by
 * reading it back. The last case covers a MeshFilter whose mesh is destroyed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

using namespace Orvel;

namespace {

class MeshTest : public EngineTest {};

// The last corner is raised to y = 2, so the bounds have a height: they run from (0, 0, 0) to (1,
// 2, 1), with the centre at (0.5, 1, 0.5).
std::vector<Vector3> Quad() {
    return {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 2, 1}};
}

TEST_F(MeshTest, ChannelsAreEmptyOrOnePerVertex) {
    Mesh* mesh = Mesh::Create("quad");
    mesh->SetVertices(Quad());
    mesh->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // An empty list is accepted whatever the vertex count; it means the channel is not there.
    mesh->SetUV2({});
    mesh->SetColors(std::vector<Color>(4, Color::white()));
    mesh->SetNormals(std::vector<Vector3>(4, Vector3::up()));
    mesh->SetTangents(std::vector<Vector4>(4, Vector4{1, 0, 0, 1}));
    EXPECT_EQ(mesh->uv().size(), 4u);
    EXPECT_EQ(mesh->tangents()[3].w, 1);
    // With four vertices, any other non-zero length is refused, whether it is too short or too
    // long.
    EXPECT_THROW(mesh->SetUV({{0, 0}}), std::invalid_argument);
    EXPECT_THROW(mesh->SetUV2(std::vector<Vector2>(5)), std::invalid_argument);
    EXPECT_THROW(mesh->SetColors(std::vector<Color>(3)), std::invalid_argument);
    EXPECT_THROW(mesh->SetNormals(std::vector<Vector3>(1)), std::invalid_argument);
    EXPECT_THROW(mesh->SetTangents(std::vector<Vector4>(2)), std::invalid_argument);
    EXPECT_EQ(mesh->uv()[2], (Vector2{1, 1}));  // a refused set keeps the old channel
}

TEST_F(MeshTest, TrianglesAreCheckedPerSubMesh) {
    Mesh* mesh = Mesh::Create();
    EXPECT_EQ(mesh->subMeshCount(), 1);
    mesh->SetVertices(Quad());
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({0, 2, 3}, 1);
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<int32_t>{0, 2, 3}));
    // With four vertices the valid indices are 0 to 3, so 4 is the first one too many. Next come a
    // negative index, a list that is not a multiple of three, and a sub-mesh past the last one.
    EXPECT_THROW(mesh->SetTriangles({0, 1, 4}, 0), std::invalid_argument);
    EXPECT_THROW(mesh->SetTriangles({0, -1, 2}, 0), std::invalid_argument);
    EXPECT_THROW(mesh->SetTriangles({0, 1}, 0), std::invalid_argument);
    EXPECT_THROW(mesh->SetTriangles({0, 1, 2}, 2), std::out_of_range);
    EXPECT_THROW(mesh->GetTriangles(-1), std::out_of_range);
    EXPECT_THROW(mesh->SetSubMeshCount(-1), std::invalid_argument);
    // Fewer vertices than the triangles use are refused.
    EXPECT_THROW(mesh->SetVertices({{0, 0, 0}}), std::invalid_argument);
    EXPECT_EQ(mesh->vertexCount(), 4);
    mesh->SetSubMeshCount(1);
    // Shrinking drops the last sub-mesh and keeps the first, which still holds its original
    // triangle after the refused sets above.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(MeshTest, SixteenBitIndicesAddressAtMost65535Vertices) {
    Mesh* mesh = Mesh::Create();
    EXPECT_EQ(mesh->indexFormat(), Mesh::IndexFormat::UInt16);
    mesh->SetVertices(std::vector<Vector3>(65535));
    // One vertex past the limit. Index 65535 itself stays unused with 16 bits, as the highest
    // index of 65535 vertices is 65534.
    EXPECT_THROW(mesh->SetVertices(std::vector<Vector3>(65536)), std::invalid_argument);
    mesh->SetIndexFormat(Mesh::IndexFormat::UInt32);
    mesh->SetVertices(std::vector<Vector3>(70000));
    mesh->SetTriangles({0, 65535, 69999}, 0);
    // The limit also holds in the other order: a mesh that already has 70000 vertices cannot go
    // back to 16-bit indices.
    EXPECT_THROW(mesh->SetIndexFormat(Mesh::IndexFormat::UInt16), std::invalid_argument);
    EXPECT_EQ(mesh->indexFormat(), Mesh::IndexFormat::UInt32);
}

TEST_F(MeshTest, BoundsDynamicFlagAndClear) {
    Mesh* mesh = Mesh::Create();
    mesh->SetVertices(Quad());
    EXPECT_EQ(mesh->bounds().min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(mesh->bounds().max(), (Vector3{1, 2, 1}));
    EXPECT_EQ(mesh->bounds().center, (Vector3{0.5f, 1, 0.5f}));
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2}, 1);
    EXPECT_FALSE(mesh->isDynamic());
    mesh->MarkDynamic();
    // Clear empties the vertices, triangles and bounds, but keeps the dynamic flag and the number
    // of sub-meshes.
    mesh->Clear();
    EXPECT_TRUE(mesh->isDynamic());
    EXPECT_EQ(mesh->vertexCount(), 0);
    EXPECT_EQ(mesh->subMeshCount(), 2);
    EXPECT_TRUE(mesh->GetTriangles(1).empty());
    EXPECT_EQ(mesh->bounds().size(), Vector3::zero());
}

TEST_F(MeshTest, AFilterLetsGoOfADestroyedMesh) {
    Mesh* mesh = Mesh::Create();
    auto* filter = GameObject::Create("rock")->AddComponent<MeshFilter>();
    EXPECT_EQ(filter->sharedMesh(), nullptr);
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(filter->sharedMesh(), mesh);
    Object::DestroyImmediate(mesh);
    EXPECT_EQ(filter->sharedMesh(), nullptr);
}

}  // namespace

/*
 * Checks the vertex and index buffer used to build interface meshes: adding vertices, quads and
 * triangle lists, reading them back, and moving the result into and out of a Mesh. Vert and Quad
 * produce small vertices that are easy to tell apart, so a mixed-up corner shows as a wrong
 * position or texture coordinate. Indices are checked as whole lists, because new geometry must
 * refer to its own vertices and not to those added earlier.
 */
#include "engine/ui/VertexHelper.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/render/Mesh.h"

using namespace Orvel;

namespace {

UIVertex Vert(float x, float y, Color c = Color::white()) {
    UIVertex v;
    v.position = {x, y, 0};
    v.color = c;
    // Texture coordinates are a tenth of the position, so vertices at different places also differ
    // here.
    v.uv0 = {x / 10, y / 10};
    return v;
}

// The corners run around the square from the lowest x and y, up, across and down. The expected
// index pattern 0 1 2, 2 3 0 relies on this order.
std::array<UIVertex, 4> Quad(float x, float y) {
    return {Vert(x, y), Vert(x, y + 1), Vert(x + 1, y + 1), Vert(x + 1, y)};
}

}  // namespace

TEST(VertexHelperTest, VerticesReadBackAsAddedAndOverwritten) {
    VertexHelper vh;
    vh.AddVert({1, 2, 3}, Color{0.5f, 0.25f, 1, 1}, {0.1f, 0.2f});
    UIVertex full = Vert(4, 5);
    full.uv1 = {7, 8};
    full.normal = {0, 1, 0};
    full.tangent = {0, 0, 1, 1};
    vh.AddVert(full);
    ASSERT_EQ(vh.currentVertCount(), 2);

    UIVertex v;
    vh.PopulateUIVertex(v, 0);
    EXPECT_EQ(v.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(v.color, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(v.uv0, (Vector2{0.1f, 0.2f}));
    // The short overload takes no normal, so the vertex gets the one from simpleVert.
    EXPECT_EQ(v.normal, UIVertex::simpleVert().normal);
    vh.PopulateUIVertex(v, 1);
    EXPECT_EQ(v, full);

    vh.SetUIVertex(full, 0);
    vh.PopulateUIVertex(v, 0);
    EXPECT_EQ(v, full);
}

TEST(VertexHelperTest, QuadsAddTwoTrianglesAfterWhatIsThere) {
    VertexHelper vh;
    vh.AddUIVertexQuad(Quad(0, 0));
    vh.AddUIVertexQuad(Quad(5, 5));
    EXPECT_EQ(vh.currentVertCount(), 8);
    // The second quad repeats the pattern of the first with 4 added, the number of vertices
    // already there.
    EXPECT_EQ(vh.indices(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    vh.Clear();
    EXPECT_EQ(vh.currentVertCount(), 0);
    EXPECT_EQ(vh.currentIndexCount(), 0);
}

TEST(VertexHelperTest, TriangleStreamRoundTripsAndReplacesTheContent) {
    VertexHelper vh;
    vh.AddUIVertexQuad(Quad(0, 0));
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    // The stream holds one vertex for each index, so the two shared corners appear twice and four
    // vertices become six.
    const std::array<int, 6> corner{0, 1, 2, 2, 3, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(stream[i], Quad(0, 0)[corner[i]]) << i;

    for (UIVertex& v : stream) v.position.x += 10;
    // A triangle stream replaces the content: the count becomes 6 and not 10, and the indices
    // simply run from 0 to 5.
    vh.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(vh.currentVertCount(), 6);
    EXPECT_EQ(vh.indices(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Corner 2 of the quad was (1, 1), and the shift of 10 moves it to (11, 1).
    EXPECT_EQ(vh.positions()[2], (Vector3{11, 1, 0}));
}

TEST(VertexHelperTest, StreamWithIndicesIsOffsetByTheVerticesBefore) {
    VertexHelper vh;
    vh.AddVert(Vert(0, 0));
    const std::array<UIVertex, 3> verts{Vert(1, 1), Vert(2, 2), Vert(3, 3)};
    const std::array<int32_t, 3> indices{2, 1, 0};
    // Given indices count from the start of the new vertices. One vertex is already present, so 2
    // 1 0 is stored as 3 2 1.
    vh.AddUIVertexStream(verts, indices);
    EXPECT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.indices(), (std::vector<int32_t>{3, 2, 1}));
}

TEST(VertexHelperTest, BrokenInputIsRefusedAndChangesNothing) {
    VertexHelper vh;
    vh.AddUIVertexQuad(Quad(0, 0));
    const std::vector<int32_t> before = vh.indices();
    UIVertex v;

    // With four vertices the last valid index is 3, so 4 is the first one refused.
    EXPECT_THROW(vh.AddTriangle(0, 1, 4), std::out_of_range);
    EXPECT_THROW(vh.AddTriangle(-1, 1, 2), std::out_of_range);
    EXPECT_THROW(vh.PopulateUIVertex(v, 4), std::out_of_range);
    EXPECT_THROW(vh.SetUIVertex(v, -1), std::out_of_range);
    const std::array<UIVertex, 4> four = Quad(0, 0);
    // Four vertices do not make whole triangles.
    EXPECT_THROW(vh.AddUIVertexTriangleStream(four), std::invalid_argument);
    const std::array<int32_t, 2> notWhole{0, 1};
    EXPECT_THROW(vh.AddUIVertexStream(four, notWhole), std::invalid_argument);
    // The index is measured against the four vertices passed in. It is refused even though the
    // buffer already holds four others.
    const std::array<int32_t, 3> pastEnd{0, 1, 4};
    EXPECT_THROW(vh.AddUIVertexStream(four, pastEnd), std::out_of_range);

    // Each refused call must leave no vertex or index behind, including the stream whose first two
    // indices were valid.
    EXPECT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.indices(), before);
}

class VertexHelperMeshTest : public EngineTest {};

TEST_F(VertexHelperMeshTest, FillMeshReplacesTheMeshAndReadsBack) {
    VertexHelper vh;
    vh.AddUIVertexQuad(Quad(2, 3));
    Mesh* mesh = Mesh::Create();
    // The mesh starts with more vertices than the quad has, and a triangle that uses the fifth, so
    // anything left over would make the comparisons fail.
    mesh->SetVertices({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}, {5, 5, 5}});
    mesh->SetTriangles({0, 1, 4}, 0);

    vh.FillMesh(*mesh);
    EXPECT_EQ(mesh->vertices(), vh.positions());
    EXPECT_EQ(mesh->colors(), vh.colors());
    EXPECT_EQ(mesh->uv(), vh.uv0());
    EXPECT_EQ(mesh->GetTriangles(0), vh.indices());

    const VertexHelper back(*mesh);
    EXPECT_EQ(back.positions(), vh.positions());
    EXPECT_EQ(back.uv1(), vh.uv1());
    EXPECT_EQ(back.indices(), vh.indices());
}

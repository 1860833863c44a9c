/*
 * Checks how a vertex buffer collects vertices, UVs, colours and triangle indices, and how buffers
 * travel through a shared pool. Begin takes a buffer out of the pool and End gives it back with
 * its lists emptied, while its rectangles and vertex colour stay. A test that depends on
 * contentRect, uvRect or vertexColor therefore sets them itself before adding vertices. Triangles
 * are indices into the vertex list, so the later tests follow how those indices shift when a start
 * offset is given or buffers are joined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "mapui/MeshExpect.h"
#include "mapui/VertexBuffer.h"

using MapUI::VertexBuffer;
using MeshExpect::ExpectVerts;
using Orvel::Color32;
using Orvel::Rect;

namespace {

// Takes a buffer from the pool for one scope and returns it in the destructor, so the buffer goes
// back even when an exception ends the test early. The unique_ptr member makes a lease impossible
// to copy, which keeps one buffer from being returned twice.
struct Lease {
    std::unique_ptr<VertexBuffer> vb = VertexBuffer::Begin();
    ~Lease() { VertexBuffer::End(std::move(vb)); }
    VertexBuffer* operator->() const { return vb.get(); }
    VertexBuffer& operator*() const { return *vb; }
};

TEST(VertexBufferTest, PoolHandsBackTheSameBufferEmptiedButKeepsItsRectangles) {
    auto first = VertexBuffer::Begin();
    first->contentRect = {1, 2, 3, 4};
    first->vertexColor = {9, 8, 7, 6};
    first->AddVert({1, 1, 0});
    first->AddTriangle(0, 0, 0);
    VertexBuffer* address = first.get();
    // Counted while the first buffer is out, so the checks below compare with whatever earlier
    // tests left in the pool and not with zero.
    const size_t pooled = VertexBuffer::pooledCount();
    VertexBuffer::End(std::move(first));
    EXPECT_EQ(VertexBuffer::pooledCount(), pooled + 1);

    auto again = VertexBuffer::Begin();
    EXPECT_EQ(again.get(), address) << "the pooled buffer is reused";
    EXPECT_EQ(VertexBuffer::pooledCount(), pooled);
    EXPECT_TRUE(again->vertices.empty() && again->colors.empty() && again->uvs.empty() &&
                again->triangles.empty());
    EXPECT_EQ(again->contentRect, (Rect{1, 2, 3, 4})) << "rectangles are not reset";
    EXPECT_EQ(again->vertexColor, (Color32{9, 8, 7, 6}));
    VertexBuffer::End(std::move(again));
}

TEST(VertexBufferTest, PositionOnlyVertexMapsItsPlaceInTheContentOntoTheUvRectClamped) {
    Lease vb;
    // The rectangle starts at its lower-left corner, so x runs from -50 to 50 and y from -10 to
    // 10.
    vb->contentRect = {-50, -10, 100, 20};
    vb->uvRect = {0.5f, 0.25f, 0.25f, 0.5f};
    vb->vertexColor = {1, 2, 3, 4};
    vb->AddVert({-50, -10, 0});   // lower-left corner
    vb->AddVert({0, 0, 0});       // centre
    vb->AddVert({50, 10, 0});     // upper-right corner
    vb->AddVert({500, -500, 0});  // outside: clamped to the edges
    // The centre lies halfway along both axes, so u is 0.5 + 0.5 * 0.25 = 0.625 and v is 0.25 +
    // 0.5 * 0.5 = 0.5. For the last vertex the fractions are clamped to 1 and 0, but its position
    // stays 500, -500.
    ExpectVerts(*vb, {{-50, -10, 0.5f, 0.25f},
                      {0, 0, 0.625f, 0.5f},
                      {50, 10, 0.75f, 0.75f},
                      {500, -500, 0.75f, 0.25f}});
    MeshExpect::ExpectAllColors(*vb, {1, 2, 3, 4});
}

TEST(VertexBufferTest, ZeroSizeContentGivesTheLowerUvEdgeNotNaN) {
    Lease vb;
    // With no width or height, the vertex's place in the content would be 0 / 0.
    vb->contentRect = {0, 0, 0, 0};
    vb->uvRect = {0.25f, 0.5f, 0.5f, 0.5f};
    vb->AddVert({0, 0, 0});
    EXPECT_EQ(vb->uvs[0].x, 0.25f);
    EXPECT_EQ(vb->uvs[0].y, 0.5f);
}

TEST(VertexBufferTest, QuadCornersRunUpperLeftLowerLeftLowerRightUpperRight) {
    Lease vb;
    // The position edges are x -2 to 2 and y -1 to 1; the UV edges are u 0.1 to 0.4 and v 0.2 to
    // 0.6.
    vb->AddQuad({-2, -1, 4, 2}, {10, 20, 30, 40}, {0.1f, 0.2f, 0.3f, 0.4f});
    ExpectVerts(
        *vb, {{-2, 1, 0.1f, 0.6f}, {-2, -1, 0.1f, 0.2f}, {2, -1, 0.4f, 0.2f}, {2, 1, 0.4f, 0.6f}});
    MeshExpect::ExpectAllColors(*vb, {10, 20, 30, 40});

    // A negative width mirrors: the edges are taken as stored.
    Lease mirrored;
    // The first edge is x = 2 and the second is 2 + -4 = -2, so the corners called left end up on
    // the right.
    mirrored->AddQuad({2, -1, -4, 2}, {}, {0, 0, 1, 1});
    EXPECT_EQ(mirrored->vertices[0].x, 2.0f);
    EXPECT_EQ(mirrored->vertices[2].x, -2.0f);
}

TEST(VertexBufferTest, AddTrianglesCountsANegativeStartFromTheEnd) {
    struct Case {
        int32_t quadsBefore;
        int32_t start;
        std::vector<int32_t> want;
    };
    // A quad is two triangles, 0 1 2 and 2 3 0, moved up by four for the quad after it. With two
    // quads there are eight vertices, so a start of -4 means vertex 4.
    const Case cases[] = {
        {1, 0, {0, 1, 2, 2, 3, 0}},
        {2, 0, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {2, -4, {4, 5, 6, 6, 7, 4}},  // the last quad only
        {2, 4, {4, 5, 6, 6, 7, 4}},
        {1, -100, {0, 1, 2, 2, 3, 0}},  // before the first vertex: from 0
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        // A fresh lease per case, because AddTriangles appends and indices from the case before
        // would otherwise still be in the list.
        Lease vb;
        for (int32_t q = 0; q < c.quadsBefore; ++q) vb->AddQuad(Rect{0, 0, 1, 1});
        vb->AddTriangles(c.start);
        EXPECT_EQ(vb->triangles, c.want) << c.quadsBefore << " quads, start " << c.start;
    }
}

TEST(VertexBufferTest, AddTrianglesOfATableShiftsByStart) {
    const int32_t table[] = {0, 1, 2};
    Lease vb;
    for (int i = 0; i < 6; ++i) vb->AddVert({0, 0, 0});
    vb->AddTriangles(table, 0);
    vb->AddTriangles(table, 2);
    // Six vertices are present, so -3 resolves to 3 and the table becomes 3, 4, 5.
    vb->AddTriangles(table, -3);
    EXPECT_EQ(vb->triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 4, 3, 4, 5}));
}

TEST(VertexBufferTest, GetPositionNegatesYAndCountsFromTheEnd) {
    Lease vb;
    vb->AddVert({1, 2, 3});
    vb->AddVert({4, 5, 6});
    const auto last = vb->GetPosition(-1);
    EXPECT_EQ(last.x, 4.0f);
    EXPECT_EQ(last.y, -5.0f);
    EXPECT_EQ(last.z, 6.0f);
    EXPECT_EQ(vb->GetPosition(0).y, -2.0f);
    // With two vertices the valid indices run from -2 to 1; one step beyond either end throws.
    EXPECT_THROW(vb->GetPosition(2), std::out_of_range);
    EXPECT_THROW(vb->GetPosition(-3), std::out_of_range);
}

TEST(VertexBufferTest, RepeatColorsCyclesTheValuesAndStaysInsideTheList) {
    Lease vb;
    for (int i = 0; i < 5; ++i) vb->AddVert({0, 0, 0}, {0, 0, 0, 0}, {0, 0});
    const Color32 pair[] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    // The cycle begins with pair[0] at the start index, not at vertex 0, and the count of 100 is
    // cut to the four colours left.
    vb->RepeatColors(pair, 1, 100);
    EXPECT_EQ(vb->colors[0], (Color32{0, 0, 0, 0}));
    EXPECT_EQ(vb->colors[1], pair[0]);
    EXPECT_EQ(vb->colors[2], pair[1]);
    EXPECT_EQ(vb->colors[3], pair[0]);
    EXPECT_EQ(vb->colors[4], pair[1]);
    vb->RepeatColors({}, 0, 5);  // nothing to repeat
    // If -1 were used as a plain offset, the second value of the pair would land on vertex 0,
    // whose colour has to stay zero.
    vb->RepeatColors(pair, -1, 5);
    EXPECT_EQ(vb->colors[0], (Color32{0, 0, 0, 0}));
}

TEST(VertexBufferTest, AppendAndInsertKeepTrianglesOnTheirOwnVertices) {
    Lease a, b;
    a->AddQuad(Rect{0, 0, 1, 1});
    a->AddTriangles(0);
    b->AddVert({9, 9, 0});
    b->AddVert({8, 8, 0});
    b->AddVert({7, 7, 0});
    b->AddTriangle(0, 1, 2);

    Lease appended;
    appended->Append(*a);
    appended->Append(*b);
    EXPECT_EQ(appended->currentVertCount(), 7);
    EXPECT_EQ(appended->triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6}));

    // The three inserted vertices go in front, so the quad's own indices move up by three: 0 1 2 2
    // 3 0 becomes 3 4 5 5 6 3.
    a->Insert(*b);
    EXPECT_EQ(a->vertices[0].x, 9.0f);
    EXPECT_EQ(a->triangles, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 5, 6, 3}));

    // Source and target are the same lists here, so the shift must use the vertex count from
    // before the append, which is 3.
    b->Append(*b);  // itself: doubled, not corrupted
    EXPECT_EQ(b->triangles, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

}  // namespace

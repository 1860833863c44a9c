/*
 * Checks the vertices, UVs and triangle indices that FillMesh produces for linear and radial fills
 * of one fixed rectangle. Most tests go through Build, which sets up a FillMesh and appends to the
 * fixture's buffer, and then compare with points made by At. Tables of exact positions cover
 * chosen amounts, while the later loops sweep origins, directions and extreme amounts for
 * properties such as covered area and finite coordinates. Because the buffer only grows, a test
 * that builds more than once clears its four arrays in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mapui/FillMesh.h"
#include "mapui/MeshExpect.h"
#include "mapui/VertexBuffer.h"

using MapUI::FillMesh;
using MapUI::FillMethod;
using MapUI::VertexBuffer;
using MeshExpect::ExpectVerts;
using MeshExpect::Vert;
using Orvel::Rect;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Content (-50, -10, 100, 20); the region is the texture's right half.
const Rect kContent{-50, -10, 100, 20};

class FillMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        vb = VertexBuffer::Begin();
        vb->contentRect = kContent;
        vb->uvRect = {0.5f, 0, 0.5f, 0.5f};
        vb->vertexColor = {200, 100, 50, 255};
    }
    // End takes ownership of the buffer, so vb is empty after the move and Begin supplies a buffer
    // for the next test.
    void TearDown() override { VertexBuffer::End(std::move(vb)); }

    // Clamping must affect the mesh only: an amount of 1.7 draws a full rectangle but is still
    // stored as 1.7. NaN is left out of that check because it never compares equal to itself.
    void Build(FillMethod method, int32_t origin, float amount, bool clockwise = true) {
        FillMesh fill;
        fill.method = method;
        fill.origin = origin;
        fill.amount = amount;
        fill.clockwise = clockwise;
        fill.OnPopulateMesh(*vb);
        if (!std::isnan(amount)) {
            EXPECT_EQ(fill.amount, amount) << "the stored amount is kept";
        }
    }

    // Positions, with UVs from their place in the content over the region.
    static Vert At(float x, float y) {
        // The region runs from 0.5 to 1 in u and from 0 to 0.5 in v. For At(-25, 10), u is 0.5 +
        // 0.5 * 25 / 100 = 0.625 and v is 0.5 * 20 / 20 = 0.5.
        return {x, y, 0.5f + 0.5f * (x + 50) / 100, 0.5f * (y + 10) / 20};
    }

    std::unique_ptr<VertexBuffer> vb;
};

// A quarter of the width is 25, so origin 0 keeps -50 to -25 and origin 1 keeps 25 to 50. NaN
// counts as 0 and positive infinity as 1. An amount of 0 still yields four vertices, collapsed
// onto the origin's edge, so the vertex and triangle counts do not depend on the amount.
TEST_F(FillMeshTest, HorizontalKeepsTheOriginEdgeAndClampsTheAmount) {
    struct Case {
        int32_t origin;
        float amount;
        float xMin, xMax;
    };
    const Case cases[] = {
        {0, 0.25f, -50, -25}, {1, 0.25f, 25, 50},  {0, 1.7f, -50, 50}, {0, -0.2f, -50, -50},
        {1, -0.2f, 50, 50},   {0, kNaN, -50, -50}, {0, kInf, -50, 50}, {0, -kInf, -50, -50},
        {0, 1e30f, -50, 50},  {0, 0, -50, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("origin " + std::to_string(c.origin) + " amount " + std::to_string(c.amount));
        vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
        Build(FillMethod::Horizontal, c.origin, c.amount);
        ExpectVerts(*vb, {At(c.xMin, 10), At(c.xMin, -10), At(c.xMax, -10), At(c.xMax, 10)});
        EXPECT_EQ(vb->triangles, MeshExpect::QuadTriangles(1));
        MeshExpect::ExpectAllColors(*vb, {200, 100, 50, 255});
    }
}

// The UVs are written out here instead of coming from At, so an error in At's formula cannot hide
// one in the mesh.
TEST_F(FillMeshTest, HorizontalQuarterShowsTheRegionsLeftQuarter) {
    Build(FillMethod::Horizontal, 0, 0.25f);
    ExpectVerts(*vb, {{-50, 10, 0.5f, 0.5f},
                      {-50, -10, 0.5f, 0},
                      {-25, -10, 0.625f, 0},
                      {-25, 10, 0.625f, 0.5f}});
}

// A quarter of the height is 5: origin 0 shows -10 to -5 and origin 1 shows 5 to 10, while the
// full width stays.
TEST_F(FillMeshTest, VerticalKeepsTheLowerOrUpperEdge) {
    Build(FillMethod::Vertical, 0, 0.25f);
    ExpectVerts(*vb, {At(-50, -5), At(-50, -10), At(50, -10), At(50, -5)});
    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
    Build(FillMethod::Vertical, 1, 0.25f);
    ExpectVerts(*vb, {At(-50, 10), At(-50, 5), At(50, 5), At(50, 10)});
    EXPECT_EQ(vb->triangles, MeshExpect::QuadTriangles(1));
}

TEST_F(FillMeshTest, NoneAddsNothing) {
    Build(FillMethod::None, 0, 0.5f);
    EXPECT_EQ(vb->currentVertCount(), 0);
    EXPECT_TRUE(vb->triangles.empty());
}

// tan(pi/8) and tan(3pi/8) put the quarter sweep's edge on the upper edge at
// -50 + 20 / 0.41421 and -50 + 20 / 2.41421.
constexpr float kCw = -1.7157288f;
constexpr float kCcw = -41.715729f;

// Origins 1 and 2 mirror the shape in one axis. That turns the winding round, so they use the
// reversed indices, and a clockwise fill there is the mirror image of the counter-clockwise one at
// origin 0. Origin 3 mirrors in both axes, which keeps the straight order and the clockwise shape.
// Since the content is centred on 0, mirroring x simply negates it, as in -kCcw.
TEST_F(FillMeshTest, Radial90TableOfOriginsDirectionsAndAmounts) {
    const std::vector<int32_t> straight = {0, 1, 2, 0, 2, 3};
    const std::vector<int32_t> reversed = {2, 1, 0, 3, 2, 0};
    struct Case {
        int32_t origin;
        bool clockwise;
        float amount;
        std::vector<Vert> verts;
        const std::vector<int32_t>* triangles;
    };
    const Case cases[] = {
        // The whole rectangle (the tangent of a right angle rounds to a huge
        // negative number, so the last point sits on the upper edge at xMin).
        {0, true, 1, {At(-50, -10), At(50, -10), At(50, 10), At(-50, 10)}, &straight},
        // Nothing visible: every vertex on the lower edge.
        {0, true, 0, {At(-50, -10), At(50, -10), At(50, -10), At(50, -10)}, &straight},
        {0, true, 0.25f, {At(-50, -10), At(50, -10), At(50, 10), At(kCw, 10)}, &straight},
        {0, false, 0.25f, {At(-50, -10), At(kCcw, 10), At(kCcw, 10), At(-50, 10)}, &straight},
        // Mirrored about the rectangle's own edges (the rectangle does not
        // start at the origin): every point stays inside it.
        {1, true, 0.25f, {At(50, -10), At(-kCcw, 10), At(-kCcw, 10), At(50, 10)}, &reversed},
        {2, true, 0.25f, {At(-50, 10), At(kCcw, -10), At(kCcw, -10), At(-50, -10)}, &reversed},
        {3, true, 0.25f, {At(50, 10), At(-50, 10), At(-50, -10), At(-kCw, -10)}, &straight},
        // Out-of-range amounts are clamped.
        {0, true, 7, {At(-50, -10), At(50, -10), At(50, 10), At(-50, 10)}, &straight},
        {0, true, kNaN, {At(-50, -10), At(50, -10), At(50, -10), At(50, -10)}, &straight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("origin " + std::to_string(c.origin) + (c.clockwise ? " cw " : " ccw ") +
                     std::to_string(c.amount));
        vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
        Build(FillMethod::Radial90, c.origin, c.amount, c.clockwise);
        ASSERT_EQ(vb->currentVertCount(), 4);
        ExpectVerts(*vb, c.verts);
        EXPECT_EQ(vb->triangles, *c.triangles);
    }
}

TEST_F(FillMeshTest, Radial90OnARectangleAtTheOriginMatchesTheWidthMinusXMirror) {
    // For a rectangle whose lower-left corner is (0, 0), reflecting about its
    // edges is x' = width - x.
    vb->contentRect = {0, 0, 100, 20};
    // The sweep's edge meets the upper edge 20 / 2.41421 = 8.284 from the mirrored corner, so at x
    // = 91.716. This is the table's shape for origin 1, moved right by 50.
    FillMesh::FillRadial90(*vb, vb->contentRect, MapUI::Origin90::TopRight, 0.25f, true);
    ASSERT_EQ(vb->currentVertCount(), 4);
    EXPECT_NEAR(vb->vertices[0].x, 100, 1e-4);
    EXPECT_NEAR(vb->vertices[1].x, 100 - 8.2842712f, 1e-4);
    EXPECT_NEAR(vb->vertices[1].y, 20, 1e-4);
}

// A quarter of 180 degrees is 45, which is a quarter-circle sweep at amount 0.5 inside the right
// half. Its tangent is 1, so the line from (0, -10) rises 20 and reaches the upper edge at x = 20.
// The second quad has no area but keeps the vertex count at eight.
TEST_F(FillMeshTest, Radial180FirstHalfThenAnEmptyQuadUpToHalfway) {
    Build(FillMethod::Radial180, 0, 0.25f);  // Top, clockwise
    ExpectVerts(*vb, {At(0, -10), At(50, -10), At(50, 10), At(20, 10),
                      // four vertices on GetPosition(-4) of the quarter: (x, -y)
                      At(0, 10), At(0, 10), At(0, 10), At(0, 10)});
    EXPECT_EQ(vb->triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 6, 7, 4}));
}

// The right half uses up the first 0.5, and the remaining 0.25 is doubled to a half sweep of the
// left half. That is 45 degrees again, mirrored, so the edge ends at x = -20. The swept quad comes
// first in the buffer and the full one second.
TEST_F(FillMeshTest, Radial180PastHalfSweepsTheOtherHalfAndFillsTheFirst) {
    Build(FillMethod::Radial180, 0, 0.75f);
    ExpectVerts(*vb, {At(0, -10), At(-20, 10), At(-20, 10), At(0, 10), At(0, 10), At(0, -10),
                      At(50, -10), At(50, 10)});
    EXPECT_EQ(vb->triangles, (std::vector<int32_t>{2, 1, 0, 3, 2, 0, 4, 5, 6, 6, 7, 4}));
}

// At exactly 0.5 either branch would show the same right half, but the vertices come in a
// different order. The test pins which side of the comparison includes 0.5: for 180 the full half
// is in the first four vertices, for 360 it starts at vertex 8.
TEST_F(FillMeshTest, HalfwayTakesTheFirstBranchFor180AndTheSecondFor360) {
    Build(FillMethod::Radial180, 0, 0.5f);
    ASSERT_EQ(vb->currentVertCount(), 8);
    // The first branch: the right half swept whole (a full right half).
    ExpectVerts(*vb, {At(0, -10), At(50, -10), At(50, 10), At(0, 10)});
    EXPECT_NEAR(vb->vertices[4].y, 10, 1e-4) << "then the empty quad";

    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
    Build(FillMethod::Radial360, 0, 0.5f);
    ASSERT_EQ(vb->currentVertCount(), 12);
    // The second branch ends in the full right half.
    ExpectVerts(*vb, {At(0, 10), At(0, -10), At(50, -10), At(50, 10)}, 8);
}

// A quarter of the circle is a right angle, so the lower right quarter is filled whole. The other
// eight vertices collapse onto the centre (0, 0) as two quads without area, which keeps the count
// at twelve.
TEST_F(FillMeshTest, Radial360QuarterFillsTheLowerRightQuarter) {
    Build(FillMethod::Radial360, 0, 0.25f);
    ExpectVerts(*vb, {At(0, 0), At(50, 0), At(50, -10), At(0, -10)});
    for (int i = 4; i < 12; ++i) {
        EXPECT_NEAR(vb->vertices[static_cast<size_t>(i)].x, 0, 1e-4);
        EXPECT_NEAR(vb->vertices[static_cast<size_t>(i)].y, 0, 1e-4);
    }
    EXPECT_EQ(vb->triangles,
              (std::vector<int32_t>{2, 1, 0, 3, 2, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8}));
}

// Twice the area of the triangles the fill draws, over the rectangle's.
double CoveredShare(const VertexBuffer& vb) {
    // Half the absolute cross product of two edges is a triangle's area, whichever way it winds.
    // Overlapping triangles would be counted twice, so a full fill gives 1 only if its pieces do
    // not overlap. The divisor is kContent's area, 2000, so the result only fits meshes built on
    // that rectangle.
    double area = 0;
    for (size_t i = 0; i + 2 < vb.triangles.size(); i += 3) {
        const auto& a = vb.vertices[static_cast<size_t>(vb.triangles[i])];
        const auto& b = vb.vertices[static_cast<size_t>(vb.triangles[i + 1])];
        const auto& c = vb.vertices[static_cast<size_t>(vb.triangles[i + 2])];
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area / (kContent.width * kContent.height);
}

TEST_F(FillMeshTest, EveryRadialFillCoversNothingAtZeroAndAllAtOneInsideItsRectangle) {
    const struct {
        FillMethod method;
        int32_t vertices;
    } methods[] = {
        {FillMethod::Radial90, 4}, {FillMethod::Radial180, 8}, {FillMethod::Radial360, 12}};
    for (const auto& m : methods)
        for (int32_t origin = 0; origin < 4; ++origin)
            for (bool clockwise : {true, false})
                for (float amount : {0.0f, 1.0f, 0.3f}) {
                    SCOPED_TRACE("method " + std::to_string(static_cast<int>(m.method)) +
                                 " origin " + std::to_string(origin) +
                                 (clockwise ? " cw " : " ccw ") + std::to_string(amount));
                    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(),
                        vb->triangles.clear();
                    Build(m.method, origin, amount, clockwise);
                    ASSERT_EQ(vb->currentVertCount(), m.vertices);
                    for (int32_t index : vb->triangles) ASSERT_LT(index, m.vertices);
                    // Only the ends can be checked as a share, because the amount measures an
                    // angle and not an area. The clockwise Radial90 fill at 0.25, for instance,
                    // covers about 0.76 of the rectangle.
                    if (amount != 0.3f)
                        EXPECT_NEAR(CoveredShare(*vb), amount, 1e-4);
                    else
                        EXPECT_GT(CoveredShare(*vb), 0.0);
                    // Every vertex of a triangle with area lies in the rectangle.
                    for (size_t i = 0; i + 2 < vb->triangles.size(); i += 3) {
                        const auto& a = vb->vertices[static_cast<size_t>(vb->triangles[i])];
                        const auto& b = vb->vertices[static_cast<size_t>(vb->triangles[i + 1])];
                        const auto& c = vb->vertices[static_cast<size_t>(vb->triangles[i + 2])];
                        // The expression is twice the triangle's area. Collapsed triangles draw
                        // nothing, so their vertices are not held to the bounds.
                        if (std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < 1e-3)
                            continue;
                        for (const auto* p : {&a, &b, &c}) {
                            EXPECT_GE(p->x, -50 - 1e-3);
                            EXPECT_LE(p->x, 50 + 1e-3);
                            EXPECT_GE(p->y, -10 - 1e-3);
                            EXPECT_LE(p->y, 10 + 1e-3);
                        }
                    }
                }
}

TEST_F(FillMeshTest, InvertedRectanglesAndTinyAmountsKeepEveryPointFinite) {
    // A denormal amount makes the tangent's reciprocal overflow.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The three rectangles have both sides, the height or the width negative, yet each spans -50
    // to 50 in x, so one pair of bounds serves them all. The amounts sit just above 0, just below
    // 1 and on the switch between the two halves, where a tangent is near zero, huge or changes
    // branch. The x bounds have no tolerance, so rounding may not push a point even slightly
    // outside.
    for (Rect r : {Rect{50, 10, -100, -20}, Rect{-50, 10, 100, -20}, Rect{50, -10, -100, 20}})
        for (float amount : {tiny, 1 - 1e-7f, 0.5f})
            for (bool clockwise : {true, false})
                for (int32_t origin = 0; origin < 4; ++origin) {
                    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(),
                        vb->triangles.clear();
                    vb->contentRect = r;
                    FillMesh::FillRadial360(*vb, r, static_cast<MapUI::Origin360>(origin), amount,
                                            clockwise);
                    for (const auto& p : vb->vertices) {
                        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y))
                            << r.width << " x " << r.height << " amount " << amount;
                        EXPECT_GE(p.x, -50);
                        EXPECT_LE(p.x, 50);
                    }
                }
}

// The origin is a plain integer, so nothing stops a value such as 99 from reaching the mesh. The
// first result is copied before the buffer is cleared, and the comparison is exact because both
// builds should do the same arithmetic.
TEST_F(FillMeshTest, AnOriginOutsideTheEnumBuildsAsTheFirstOrigin) {
    Build(FillMethod::Radial180, 99, 0.25f);
    const auto odd = vb->vertices;
    vb->vertices.clear(), vb->uvs.clear(), vb->colors.clear(), vb->triangles.clear();
    Build(FillMethod::Radial180, 0, 0.25f);
    ASSERT_EQ(odd.size(), vb->vertices.size());
    for (size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(odd[i], vb->vertices[i]);
}

}  // namespace

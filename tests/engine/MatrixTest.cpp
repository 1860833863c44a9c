/*
 * Checks Matrix4x4 against Transform and against values worked out by hand. The first case builds
 * the same placement both ways and compares points, directions, inverses and the whole matrix; the
 * others fix the row and column layout, the order of products, the inverse of a singular matrix
 * and the clip range of a projection. Computed results are mostly compared with a tolerance, exact
 * ones with equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Matrix4x4.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance = 1e-4f) {
    // A failure prints row and column as two digits, so "03" means row 0, column 3.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << c;
}

struct TrsCase {
    Vector3 t;
    Vector3 euler;
    Vector3 s;
};

// From the identity through a plain turn to uneven scales, a pitch close to 90 degrees and a
// mirrored axis, where a wrong order of scale and rotation would show.
const TrsCase kTrsCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
    {{-5, 0.5f, 7}, {30, -45, 10}, {2, 3, 0.5f}},
    {{100, -20, 4}, {89, 0, 180}, {1, -1, 1}},
};

TEST(Matrix, TrsPlacesPointsAsATransformDoes) {
    Engine::Reset();
    for (const auto& c : kTrsCases) {
        GameObject* obj = GameObject::Create("m");
        obj->transform()->SetLocalPosition(c.t);
        obj->transform()->SetLocalEulerAngles(c.euler);
        obj->transform()->SetLocalScale(c.s);
        const Matrix4x4 m = Matrix4x4::TRS(c.t, Quaternion::Euler(c.euler), c.s);
        for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{-2, 3, 5}}) {
            ExpectNear(m.MultiplyPoint3x4(p), obj->transform()->TransformPoint(p));
            ExpectNear(m.MultiplyPoint(p), obj->transform()->TransformPoint(p));
        }
        // A direction is scaled first and then rotated, and the translation plays no part.
        ExpectNear(m.MultiplyVector({0, 0, 1}),
                   Quaternion::Euler(c.euler) * Vector3::Scale(c.s, {0, 0, 1}));
        EXPECT_EQ(m.GetPosition(), c.t);
        ExpectNear(m * m.inverse(), Matrix4x4::identity());
        ExpectNear(m.inverse() * m, Matrix4x4::identity());
        ExpectNear(obj->transform()->localToWorldMatrix(), m);
    }
    Engine::Reset();
}

TEST(Matrix, ProductsAndRowsFollowTheRowColumnLayout) {
    // The translation sits in the last column; a product applies the right
    // factor first.
    const Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    const Matrix4x4 s = Matrix4x4::Scale({2, 2, 2});
    // Scale first, then move: 1*2+1, 1*2+2, 1*2+3 gives (3, 4, 5). With the factors swapped below
    // it is (1+1)*2, (1+2)*2, (1+3)*2, so (4, 6, 8).
    EXPECT_EQ((t * s).MultiplyPoint({1, 1, 1}), (Vector3{3, 4, 5}));
    EXPECT_EQ((s * t).MultiplyPoint({1, 1, 1}), (Vector3{4, 6, 8}));
    EXPECT_EQ(t.GetColumn(3), (Vector4{1, 2, 3, 1}));
    EXPECT_EQ(t.GetRow(0), (Vector4{1, 0, 0, 1}));
    EXPECT_EQ(t.transpose().GetRow(3), (Vector4{1, 2, 3, 1}));
    EXPECT_EQ(t * (Vector4{0, 0, 0, 1}), (Vector4{1, 2, 3, 1}));
    EXPECT_EQ(t * (Vector4{1, 1, 1, 0}), (Vector4{1, 1, 1, 0}));  // directions do not move

    Matrix4x4 m;
    m.SetRow(1, {5, 6, 7, 8});
    // Row 1 and column 2 cross at m12, so the later call wins there and turns the 7 into 2, while
    // m10 and m13 keep their values from the row.
    m.SetColumn(2, {1, 2, 3, 4});
    EXPECT_EQ(m.m10, 5);
    EXPECT_EQ(m.m12, 2);
    EXPECT_EQ(m.m32, 4);
    EXPECT_EQ(m.m13, 8);
    EXPECT_THROW(m.GetRow(4), std::out_of_range);
    EXPECT_THROW(m.GetColumn(-1), std::out_of_range);
    EXPECT_THROW(m.Set(0, 4, 1), std::out_of_range);
}

TEST(Matrix, ASingularMatrixInvertsToZero) {
    // A zero scale on y makes the determinant zero, and the answer is the zero matrix instead of
    // an exception or infinities.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
    EXPECT_EQ(Matrix4x4::identity().inverse(), Matrix4x4::identity());
}

TEST(Matrix, PerspectiveMapsTheNearAndFarPlanesToTheClipRange) {
    // 90 degrees, aspect 2: the frustum edge at depth d is y = d, x = 2d.
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 10);
    // The view looks along negative z, so the near plane is z = -1 and the far plane z = -10; they
    // land on -1 and 1.
    ExpectNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1});
    ExpectNear(p.MultiplyPoint({0, 0, -10}), {0, 0, 1});
    ExpectNear(p.MultiplyPoint({10, 5, -5}), {1, 1, p.MultiplyPoint({0, 0, -5}).z});
    // This entry copies -z into w, which makes the later division by w shrink things with
    // distance.
    EXPECT_EQ(p.m32, -1);
    EXPECT_EQ(p.m33, 0);
}

}  // namespace

/*
 * Builds, reads, multiplies and inverts 4x4 float matrices. Short formulas use the named fields;
 * work driven by an index copies the matrix into a flat array with ToCells, where element (row,
 * column) sits at row * 4 + column, and turns a changed array back with FromCells. The determinant
 * and the inverse both come from Adjugate, which works in double and is narrowed to float at the
 * end. No state is kept between calls.
 */
#include "engine/Matrix4x4.h"

#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

// The sixteen fields, declared row by row, as one array.
using Cells = std::array<float, 16>;

// The array is a copy, so a write to it reaches the matrix only through FromCells.
Cells ToCells(const Matrix4x4& m) {
    return std::bit_cast<Cells>(m);
}
Matrix4x4 FromCells(const Cells& c) {
    return std::bit_cast<Matrix4x4>(c);
}

// Runs before an index is cast to size_t, where -1 would turn into a huge offset.
void CheckIndex(int index, const char* what) {
    if (index < 0 || index > 3)
        throw std::out_of_range(std::string("Matrix4x4: ") + what + " " + std::to_string(index) +
                                " is outside 0..3");
}

}  // namespace

// A field added to the struct would break the row * 4 + column layout; this stops the build
// instead.
static_assert(sizeof(Matrix4x4) == sizeof(Cells), "the fields are read as one array");

Matrix4x4 Matrix4x4::identity() {
    // The field defaults are all 0, so only the cells that differ are written.
    Matrix4x4 m;
    m.m00 = m.m11 = m.m22 = m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 m = identity();
    m.m03 = t.x;
    m.m13 = t.y;
    m.m23 = t.z;
    return m;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    // Doubling first gives every product below the factor 2 of the rotation formula. The
    // quaternion must have unit length, as nothing normalises it here. A quarter turn about z, (0,
    // 0, 0.7071, 0.7071), gives zz = 1 and wz = 1, so m00 = 0 and m10 = 1: the x axis lands on the
    // y axis.
    const float x = q.x * 2, y = q.y * 2, z = q.z * 2;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    Matrix4x4 m;
    m.m00 = 1 - (yy + zz);
    m.m01 = xy - wz;
    m.m02 = xz + wy;
    m.m10 = xy + wz;
    m.m11 = 1 - (xx + zz);
    m.m12 = yz - wx;
    m.m20 = xz - wy;
    m.m21 = yz + wx;
    m.m22 = 1 - (xx + yy);
    m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 m;
    m.m00 = s.x;
    m.m11 = s.y;
    m.m22 = s.z;
    m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    // Same result as Translate * Rotate * Scale, without the two full products.
    Matrix4x4 m = Rotate(r);
    // Rotation times scale scales the columns.
    m.m00 *= s.x, m.m10 *= s.x, m.m20 *= s.x;
    m.m01 *= s.y, m.m11 *= s.y, m.m21 *= s.y;
    m.m02 *= s.z, m.m12 *= s.z, m.m22 *= s.z;
    // The fourth column is not touched by the scaling above, so the translation stays unscaled.
    m.m03 = t.x;
    m.m13 = t.y;
    m.m23 = t.z;
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // Dividing by 360 rather than 180 takes half the angle in radians: 90 degrees gives tan(45°) =
    // 1 and f = 1.
    const float f = 1.0f / std::tan(fovDeg * std::numbers::pi_v<float> / 360.0f);
    // A divisor below, so zNear and zFar must differ. With 1 and 3 it is -2, so m22 = -2 and m23 =
    // -3: a point at z = -1 gets clip z -1 and w 1, one at z = -3 gets 3 and 3, which divide to -1
    // and 1.
    const float depth = zNear - zFar;
    Matrix4x4 m;
    m.m00 = f / aspect;
    m.m11 = f;
    m.m22 = (zFar + zNear) / depth;
    m.m23 = 2.0f * zFar * zNear / depth;
    // Puts -z into w, so the later division by w shrinks things with distance.
    m.m32 = -1;
    return m;
}

float Matrix4x4::Get(int row, int column) const {
    CheckIndex(row, "row");
    CheckIndex(column, "column");
    // Row 1, column 3 reads cell 7, which is m13.
    return ToCells(*this)[static_cast<size_t>(row * 4 + column)];
}

void Matrix4x4::Set(int row, int column, float value) {
    CheckIndex(row, "row");
    CheckIndex(column, "column");
    Cells c = ToCells(*this);
    c[static_cast<size_t>(row * 4 + column)] = value;
    *this = FromCells(c);
}

Vector4 Matrix4x4::GetRow(int i) const {
    CheckIndex(i, "row");
    const Cells c = ToCells(*this);
    const auto r = static_cast<size_t>(i) * 4;
    return {c[r], c[r + 1], c[r + 2], c[r + 3]};
}

Vector4 Matrix4x4::GetColumn(int i) const {
    CheckIndex(i, "column");
    const Cells c = ToCells(*this);
    const auto k = static_cast<size_t>(i);
    // Cells of one column lie four apart: column 3 is cells 3, 7, 11 and 15.
    return {c[k], c[k + 4], c[k + 8], c[k + 12]};
}

void Matrix4x4::SetRow(int i, Vector4 row) {
    CheckIndex(i, "row");
    Cells c = ToCells(*this);
    const auto r = static_cast<size_t>(i) * 4;
    c[r] = row.x, c[r + 1] = row.y, c[r + 2] = row.z, c[r + 3] = row.w;
    *this = FromCells(c);
}

void Matrix4x4::SetColumn(int i, Vector4 column) {
    CheckIndex(i, "column");
    Cells c = ToCells(*this);
    const auto k = static_cast<size_t>(i);
    c[k] = column.x, c[k + 4] = column.y, c[k + 8] = column.z, c[k + 12] = column.w;
    *this = FromCells(c);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    // A w of 1 lets the fourth column, the translation, take part.
    const Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    if (r.w == 0) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Agrees with MultiplyPoint while the bottom row is 0, 0, 0, 1, and saves the division.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
}

Matrix4x4 Matrix4x4::transpose() const {
    const Cells a = ToCells(*this);
    Cells b;
    // Cell 1 (m01) goes to cell 4 (m10); the separate target keeps unread cells from being
    // overwritten.
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c) b[c * 4 + r] = a[r * 4 + c];
    return FromCells(b);
}

namespace {

// Cofactors of the 4x4 matrix, in double so that near-singular scene
// matrices keep their digits; answers the determinant.
double Adjugate(const Cells& m, double* inv) {
    double a[16];
    for (size_t i = 0; i < 16; ++i) a[i] = m[i];
    // Each cofactor is stored at its transposed place, so dividing by the determinant gives the
    // inverse directly. This one leaves out row 0 and column 0; inv[4] belongs to row 0, column 1.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along row 0, whose cofactors sit in column 0 of inv. Scale (2, 3, 4) has inv[0] = 12
    // and determinant 24, so the inverse starts with 12 / 24 = 0.5.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float Matrix4x4::determinant() const {
    double inv[16];
    return static_cast<float>(Adjugate(ToCells(*this), inv));
}

Matrix4x4 Matrix4x4::inverse() const {
    double inv[16];
    const double det = Adjugate(ToCells(*this), inv);
    // Only an exact 0 counts as singular; a tiny determinant is still divided by. NaN compares
    // unequal to 0, hence the second test.
    if (det == 0 || !std::isfinite(det)) return {};
    Cells out;
    for (size_t i = 0; i < 16; ++i) out[i] = static_cast<float>(inv[i] / det);
    return FromCells(out);
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    const Cells x = ToCells(a);
    const Cells y = ToCells(b);
    Cells out;
    // Each cell is a row of a times a column of b, so the product applies b to a vector first,
    // then a.
    for (size_t row = 0; row < 4; ++row)
        for (size_t col = 0; col < 4; ++col)
            out[row * 4 + col] = x[row * 4] * y[col] + x[row * 4 + 1] * y[4 + col] +
                                 x[row * 4 + 2] * y[8 + col] + x[row * 4 + 3] * y[12 + col];
    return FromCells(out);
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

}  // namespace Orvel

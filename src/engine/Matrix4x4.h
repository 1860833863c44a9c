#pragma once

#include "engine/Math.h"

namespace Orvel {

// A 4x4 matrix of floats, mRC = row R, column C. Points and directions are
// column vectors multiplied from the right (p' = M * p), so the translation
// of a TRS matrix sits in m03, m13, m23. Equality is exact.
struct Matrix4x4 {
    float m00 = 0, m01 = 0, m02 = 0, m03 = 0;
    float m10 = 0, m11 = 0, m12 = 0, m13 = 0;
    float m20 = 0, m21 = 0, m22 = 0, m23 = 0;
    float m30 = 0, m31 = 0, m32 = 0, m33 = 0;

    static Matrix4x4 identity();
    static Matrix4x4 zero() { return {}; }
    // Scale first, then rotation, then translation.
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion r);
    static Matrix4x4 Scale(Vector3 s);
    // A perspective projection into GL clip space (x, y, z in -w..w) for a
    // view space looking down -z; fovDeg is the vertical field of view.
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);

    // Element (row, column), both 0..3; throws std::out_of_range outside.
    float Get(int row, int column) const;
    void Set(int row, int column, float value);
    // Throws std::out_of_range for an index outside 0..3.
    Vector4 GetRow(int index) const;
    Vector4 GetColumn(int index) const;
    void SetRow(int index, Vector4 row);
    void SetColumn(int index, Vector4 column);
    Vector3 GetPosition() const { return {m03, m13, m23}; }

    // The full projective transform of a point (divided by w; a w of 0
    // leaves the point undivided).
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform of a point: the bottom row is ignored.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Rotation and scale of a direction, no translation.
    Vector3 MultiplyVector(Vector3 v) const;

    // The inverse; a singular matrix answers the zero matrix.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v);
    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

}  // namespace Orvel

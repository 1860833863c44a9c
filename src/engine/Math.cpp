/*
 * Implements the quaternion rotations, taking and returning angles in degrees and working in
 * radians inside. Products apply the right factor first, which gives Euler its axis order, and
 * eulerAngles takes the same order apart again. Degenerate axes and quaternions become the
 * identity instead of dividing by zero.
 */
#include "engine/Math.h"

#include <algorithm>
#include <numbers>

namespace Orvel {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    // fmod keeps the sign, so -90 stays -90 and becomes 270 here. A tiny negative angle can round
    // up to exactly 360, which the next line turns into 0.
    if (wrapped < 0) wrapped += 360.0f;
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.normalized();
    // The exact comparison works because normalized() returns a true zero vector for very short
    // axes.
    if (n.sqrMagnitude() == 0) return identity();
    const float half = degrees * kDegToRad / 2;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
           AngleAxis(zDeg, Vector3::forward());
}

Quaternion Quaternion::Inverse(Quaternion q) {
    // Dividing by the squared length makes this the inverse of non-unit quaternions as well.
    const float norm = Dot(q, q);
    if (norm == 0) return identity();
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value; the cap keeps rounding from
    // pushing acos out of its domain.
    const float dot = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    return 2 * std::acos(dot) * kRadToDeg;
}

Quaternion Quaternion::normalized() const {
    const float m = std::sqrt(Dot(*this, *this));
    if (m < 1e-6f) return identity();
    return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::eulerAngles() const {
    // Rotation matrix entries of the unit quaternion; the rotation is
    // Y * X * Z, so pitch comes from m12 and yaw / roll from its row and column.
    const Quaternion q = normalized();
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    const float pitch = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    float yaw, roll;
    // The limit is a pitch of about 89.2 degrees; beyond it both arguments of each atan2 come
    // close to zero and the angles turn to noise.
    if (std::fabs(m12) < 0.9999f) {
        yaw = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
        roll = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
    } else {
        // Looking straight up or down: roll folds into yaw.
        yaw = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        roll = 0;
    }
    return {Wrap360(pitch * kRadToDeg), Wrap360(yaw * kRadToDeg), Wrap360(roll * kRadToDeg)};
}

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v) {
    const Vector3 u{q.x, q.y, q.z};
    // This shortcut holds for unit quaternions only. A 90 degree turn about z takes (1, 0, 0) to t
    // = (0, 1.414, 0), and the sum below gives (0, 1, 0).
    const Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}

}  // namespace Orvel

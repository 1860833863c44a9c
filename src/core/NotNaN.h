#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/Math.h"

// NaN reaches no engine object from a script: it would spread silently
// through every later position and conversion, or make a tween report NaN
// every frame. A NaN argument is refused (std::invalid_argument) naming it:
// "<what> is NaN" for a number, "<what> holds NaN" for a vector or rotation.
inline float NotNaN(float value, const char* what) {
    if (std::isnan(value)) throw std::invalid_argument(std::string(what) + " is NaN");
    return value;
}

inline void RefuseNaNComponents(bool anyNaN, const char* what) {
    if (anyNaN) throw std::invalid_argument(std::string(what) + " holds NaN");
}

inline Orvel::Vector3 NotNaN(Orvel::Vector3 v, const char* what) {
    RefuseNaNComponents(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z), what);
    return v;
}

inline Orvel::Vector4 NotNaN(Orvel::Vector4 v, const char* what) {
    RefuseNaNComponents(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w),
                        what);
    return v;
}

inline Orvel::Quaternion NotNaN(Orvel::Quaternion q, const char* what) {
    RefuseNaNComponents(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w),
                        what);
    return q;
}

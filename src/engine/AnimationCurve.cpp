#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace Orvel {

namespace {

void CheckKey(const Keyframe& k) {
    if (std::isnan(k.time) || std::isnan(k.value) || std::isnan(k.inTangent) ||
        std::isnan(k.outTangent))
        throw std::invalid_argument("AnimationCurve: a key has a NaN field");
}

bool EarlierTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

// The Hermite basis on one segment, s in 0..1, tangents scaled by its length.
float Hermite(const Keyframe& a, const Keyframe& b, float time) {
    const float span = b.time - a.time;
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    for (const Keyframe& key : keys) CheckKey(key);
    std::stable_sort(keys.begin(), keys.end(), EarlierTime);
    keys_ = std::move(keys);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    CheckKey(key);
    const auto at = std::upper_bound(keys_.begin(), keys_.end(), key, EarlierTime);
    const auto index = std::distance(keys_.begin(), at);
    keys_.insert(at, key);
    return static_cast<int>(index);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (!(time < keys_.back().time)) return keys_.back().value;
    // The first key after `time`; the one before it starts the segment. Keys
    // of equal time make no segment that a time inside the range can reach.
    const auto next =
        std::upper_bound(keys_.begin(), keys_.end(), Keyframe{time, 0, 0, 0}, EarlierTime);
    return Hermite(*std::prev(next), *next, time);
}

}  // namespace Orvel

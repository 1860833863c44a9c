#pragma once

#include <vector>

namespace Orvel {

// One key of a curve: where it sits and the slopes (value per unit of time)
// with which the curve arrives at it and leaves it.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A curve through keys sorted by time, cubic Hermite between each pair of
// neighbours (the earlier key's out tangent, the later key's in tangent), and
// flat outside the keys: before the first key it holds the first value,
// after the last the last one. Without keys it reads 0.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // The keys in any order; they are kept sorted by time (equal times stay in
    // the given order). A key with a NaN field throws std::invalid_argument,
    // here and wherever keys are given: keys must sort, and a NaN would spread
    // through every evaluation.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A NaN time reads as before the first key.
    float Evaluate(float time) const;

    // Inserts after any key of the same time; answers the new key's index.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }

    const std::vector<Keyframe>& keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace Orvel

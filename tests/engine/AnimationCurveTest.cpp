#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/AnimationCurve.h"

using Orvel::AnimationCurve;
using Orvel::Keyframe;

namespace {

// The Hermite form written out, in double precision, for one segment.
double Hermite(const Keyframe& a, const Keyframe& b, double t) {
    const double span = b.time - a.time;
    const double s = (t - a.time) / span;
    return (2 * s * s * s - 3 * s * s + 1) * a.value +
           (s * s * s - 2 * s * s + s) * span * a.outTangent +
           (-2 * s * s * s + 3 * s * s) * b.value + (s * s * s - s * s) * span * b.inTangent;
}

TEST(AnimationCurveTest, EvaluatesBetweenKeysAndHoldsTheEndsOutside) {
    // Given out of order: the curve sorts them.
    const Keyframe k0{0, 0, 0, 2}, k1{1, 1, -1, 0.5f}, k2{3, -2, 4, 0};
    const AnimationCurve curve({k2, k0, k1});
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve.keys()[0].time, 0);
    EXPECT_EQ(curve.keys()[2].time, 3);
    struct Case {
        float time;
        double expected;
    } cases[] = {
        {-100, 0},  // before the first key: its value
        {0, 0},     // on a key: its value
        {0.25f, Hermite(k0, k1, 0.25)},
        {0.5f, Hermite(k0, k1, 0.5)},
        {1, 1},
        {2, Hermite(k1, k2, 2)},
        {2.9f, Hermite(k1, k2, 2.9)},
        {3, -2},
        {1e9f, -2},  // after the last key: its value
        {std::numeric_limits<float>::infinity(), -2},
    };
    for (const Case& c : cases) EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5) << c.time;
    // The half-way point by hand: half of each value, plus 1/8 of the out
    // tangent, minus 1/8 of the in tangent.
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5 + 0.125 * 2 - 0.125 * -1, 1e-6);
}

TEST(AnimationCurveTest, FlatTangentsEaseAndLinearTangentsGoStraight) {
    const AnimationCurve eased({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_NEAR(eased.Evaluate(0.25f), 0.15625, 1e-6);  // 3s^2 - 2s^3
    EXPECT_NEAR(eased.Evaluate(0.5f), 0.5, 1e-6);
    const AnimationCurve linear({{0, 0, 1, 1}, {2, 2, 1, 1}});
    for (float t : {0.1f, 0.5f, 1.3f, 1.9f}) EXPECT_NEAR(linear.Evaluate(t), t, 1e-6) << t;
}

TEST(AnimationCurveTest, OneKeyIsConstantAndNoKeysReadZero) {
    const AnimationCurve none;
    EXPECT_EQ(none.length(), 0);
    const AnimationCurve one({{5, 7, 100, -100}});
    for (float t : {-1.0f, 5.0f, 6.0f}) {
        EXPECT_EQ(none.Evaluate(t), 0);
        EXPECT_EQ(one.Evaluate(t), 7);
    }
}

TEST(AnimationCurveTest, KeysOfEqualTimeStepAndAddKeyKeepsTheOrder) {
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(1, 10), 0);
    EXPECT_EQ(curve.AddKey(0, 0), 0);
    EXPECT_EQ(curve.AddKey(1, 20), 2);  // after the key of the same time
    EXPECT_EQ(curve.AddKey(2, 20), 3);
    EXPECT_NEAR(curve.Evaluate(0.5f), 5, 1e-5);   // from 0 to the first key at 1
    EXPECT_NEAR(curve.Evaluate(1.5f), 20, 1e-5);  // from the second key at 1 on
}

TEST(AnimationCurveTest, NaNKeysAreRefusedAndLeaveTheCurveAsItWas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AnimationCurve curve({{0, 1, 0, 0}});
    for (const Keyframe& bad : {Keyframe{nan, 0, 0, 0}, Keyframe{0, nan, 0, 0},
                                Keyframe{0, 0, nan, 0}, Keyframe{0, 0, 0, nan}}) {
        EXPECT_THROW(curve.AddKey(bad), std::invalid_argument);
        EXPECT_THROW(curve.SetKeys({{1, 1, 0, 0}, bad}), std::invalid_argument);
        EXPECT_THROW(AnimationCurve({bad}), std::invalid_argument);
    }
    ASSERT_EQ(curve.length(), 1);
    EXPECT_EQ(curve.Evaluate(3), 1);
    EXPECT_EQ(curve.Evaluate(nan), 1);
}

}  // namespace

/*
 * Checks the tab animation curves against a second copy of their math. That copy works in double
 * precision, and a sweep compares the two at five points for the curve numbers 1 to 30, looking up
 * the function under test by its number. The other tests pin what the sweep doesn't show: which
 * function a number leads to, that numbers outside the range lead to none, and how the back,
 * elastic and bounce curves overshoot, swing and end.
 */
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/actions/TabAction.h"

namespace {

using CurveType = TabAction::CurveType;

// The curves as written in their table, in double precision.
namespace Formula {

constexpr double pi = std::numbers::pi;
constexpr double c1 = 1.70158;
constexpr double c2 = c1 * 1.525;
constexpr double c3 = c1 + 1;
constexpr double c4 = 2 * pi / 3;
// One full sine turn per 3 units. The in and out elastic curves scale k by 10, so a swing takes
// 0.3 of the run; c5 with its 4.5 units serves the in-out form, which scales by 20, for a swing of
// 0.225.
constexpr double c5 = 2 * pi / 4.5;
constexpr double n = 7.5625;
constexpr double d = 2.75;

// Four parabolas that meet at height 1. Because n equals d * d, a distance of x / d from a vertex
// adds x * x: at k = 2 / d the second arc gives 0.5 * 0.5 + 0.75 = 1 and the third 0.25 * 0.25 +
// 0.9375 = 1. Changing n or d alone would make the curve jump at these joints.
double OutBounce(double k) {
    if (k < 1 / d) return n * k * k;
    if (k < 2 / d) return n * std::pow(k - 1.5 / d, 2) + 0.75;
    if (k < 2.5 / d) return n * std::pow(k - 2.25 / d, 2) + 0.9375;
    return n * std::pow(k - 2.625 / d, 2) + 0.984375;
}

double Of(CurveType type, double k) {
    // Runs from 0 to 2, so u < 1 is the first half of an in-out curve.
    const double u = 2 * k;
    switch (type) {
        case CurveType::circleEaseOut:
            return std::sqrt(1 - std::pow(k - 1, 2));
        case CurveType::circleEaseIn:
            return 1 - std::sqrt(1 - k * k);
        case CurveType::circleEaseInOut:
            return u < 1 ? -0.5 * (std::sqrt(1 - u * u) - 1)
                         : 0.5 * (std::sqrt(1 - std::pow(u - 2, 2)) + 1);
        case CurveType::quadEaseOut:
            return -k * (k - 2);
        case CurveType::quadEaseIn:
            return k * k;
        case CurveType::quadEaseInOut:
            // At k = 0.75, u is 1.5 and the second half gives -0.5 * (0.5 * -1.5 - 1) = 0.875.
            // Both halves give 0.5 at u = 1.
            return u < 1 ? 0.5 * u * u : -0.5 * ((u - 1) * (u - 3) - 1);
        case CurveType::cubicEaseIn:
            return std::pow(k, 3);
        case CurveType::cubicEaseOut:
            return std::pow(k - 1, 3) + 1;
        case CurveType::cubicEaseInOut:
            return u < 1 ? 0.5 * std::pow(u, 3) : 0.5 * (std::pow(u - 2, 3) + 2);
        case CurveType::sineEaseIn:
            return 1 - std::cos(k * pi / 2);
        case CurveType::sineEaseOut:
            return std::sin(k * pi / 2);
        case CurveType::sineEaseInOut:
            return -0.5 * (std::cos(k * pi) - 1);
        case CurveType::expoEaseIn:
            return std::pow(2, 10 * (k - 1));
        // Same formula as sineEaseOut, and the in-out form below equals sineEaseInOut; of the
        // three expo curves, just the in form is a power of two.
        case CurveType::expoEaseOut:
            return std::sin(k * pi / 2);
        case CurveType::expoEaseInOut:
            return -0.5 * (std::cos(k * pi) - 1);
        case CurveType::quintEaseIn:
            return std::pow(k, 5);
        case CurveType::quintEaseOut:
            return std::pow(k - 1, 5) + 1;
        case CurveType::quintEaseInOut:
            return u < 1 ? 0.5 * std::pow(u, 5) : 0.5 * (std::pow(u - 2, 5) + 2);
        case CurveType::easeInQuart:
            return std::pow(k, 4);
        case CurveType::easeOutQuart:
            return 1 - std::pow(1 - k, 4);
        case CurveType::easeInOutQuart:
            return k < 0.5 ? 8 * std::pow(k, 4) : 1 - std::pow(2 - 2 * k, 4) / 2;
        case CurveType::easeInBack:
            return c3 * std::pow(k, 3) - c1 * k * k;
        case CurveType::easeOutBack:
            return 1 + c3 * std::pow(k - 1, 3) + c1 * std::pow(k - 1, 2);
        case CurveType::easeInOutBack:
            return k < 0.5 ? u * u * ((c2 + 1) * u - c2) / 2
                           : (std::pow(u - 2, 2) * ((c2 + 1) * (u - 2) + c2) + 2) / 2;
        case CurveType::easeInElastic:
            // The ends are set by hand because the formula misses one: at k = 0 it gives about
            // -0.0005, far outside the tolerance of the sweep.
            if (k == 0 || k == 1) return k;
            return -std::pow(2, 10 * k - 10) * std::sin((10 * k - 10.75) * c4);
        case CurveType::easeOutElastic:
            if (k == 0 || k == 1) return k;
            return std::pow(2, -10 * k) * std::sin((10 * k - 0.75) * c4) + 1;
        case CurveType::easeInOutElastic: {
            if (k == 0 || k == 1) return k;
            const double v = 20 * k;
            // The halves meet at v = 10, where the sine is -1 and both expressions give 0.5.
            if (v < 10) return -std::pow(2, v - 10) * std::sin((v - 11.125) * c5) / 2;
            return std::pow(2, 10 - v) * std::sin((v - 11.125) * c5) / 2 + 1;
        }
        case CurveType::easeOutBounce:
            return OutBounce(k);
        case CurveType::easeInBounce:
            // The out curve turned around in time and height: k = 0.25 reads OutBounce(0.75),
            // about 0.973, and gives about 0.027.
            return 1 - OutBounce(1 - k);
        case CurveType::easeInOutBounce:
            return u < 1 ? 0.5 - OutBounce(1 - u) / 2 : OutBounce(u - 1) / 2 + 0.5;
        case CurveType::None:
            break;
    }
    // Reached for None or a value without a case. A comparison with NaN fails, so such a curve
    // can't pass the sweep.
    return NAN;
}

}  // namespace Formula

// ADD_FAILURE doesn't stop the test, so a missing curve is reported and the sweep goes on with the
// next one.
float Curve(CurveType type, float k) {
    const TabAction::CurveFunc fn = TabAction::GetCurveFunc(type);
    if (!fn) {
        ADD_FAILURE() << "no curve for " << static_cast<int>(type);
        return NAN;
    }
    return fn(k);
}

TEST(EasingCurvesTest, EveryCurveFollowsItsFormula) {
    for (int32_t type = 1; type <= 30; ++type) {
        // These five values are exact in float, so both sides get the same k and the tolerance
        // covers just the rounding of the result.
        for (const float k : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const auto curve = static_cast<CurveType>(type);
            EXPECT_NEAR(Curve(curve, k), Formula::Of(curve, k), 2e-6)
                << "curve " << type << " at k = " << k;
        }
    }
}

TEST(EasingCurvesTest, LookupNamesEachCurveByItsValue) {
    EXPECT_EQ(TabAction::GetCurveFunc(CurveType::quadEaseIn), &TabAction::quadEaseIn);
    EXPECT_EQ(TabAction::GetCurveFunc(CurveType::circleEaseOut), &TabAction::circleEaseOut);
    EXPECT_EQ(TabAction::GetCurveFunc(CurveType::easeInOutBounce), &TabAction::easeInOutBounce);
    // A plain number must find the same function as the enumerator, here 28 for easeOutBounce.
    EXPECT_EQ(TabAction::GetCurveFunc(int32_t{28}), &TabAction::easeOutBounce);
}

TEST(EasingCurvesTest, NoneAndValuesWithoutCurveHaveNone) {
    EXPECT_EQ(TabAction::GetCurveFunc(CurveType::None), nullptr);
    // 31 is the first number past the last curve; negative numbers must give null too.
    for (const int32_t type : {-1, 31, 1000, INT32_MIN})
        EXPECT_EQ(TabAction::GetCurveFunc(type), nullptr) << type;
}

TEST(EasingCurvesTest, ExpoCurvesKeepTheirShapes) {
    EXPECT_NEAR(TabAction::expoEaseIn(0), 0.0009765625, 1e-9);  // 2^-10, not 0
    EXPECT_EQ(TabAction::expoEaseOut(0.5f), TabAction::sineEaseOut(0.5f));
    EXPECT_NEAR(TabAction::expoEaseOut(0.5f), 0.70710678, 1e-6);
    EXPECT_EQ(TabAction::expoEaseInOut(0.3f), TabAction::sineEaseInOut(0.3f));
}

TEST(EasingCurvesTest, InOutBackDipsAndOvershoots) {
    EXPECT_EQ(TabAction::easeInOutBack(0), 0.0f);
    // The formula gives about -0.0997 here and its mirror image, about 1.0997, at 0.75.
    EXPECT_NEAR(TabAction::easeInOutBack(0.25f), -0.1, 0.01);
    EXPECT_NEAR(TabAction::easeInOutBack(0.5f), 0.5, 1e-6);
    EXPECT_NEAR(TabAction::easeInOutBack(0.75f), 1.1, 0.01);
    EXPECT_NEAR(TabAction::easeInOutBack(1), 1.0, 1e-6);
}

TEST(EasingCurvesTest, ElasticCurvesEndExactlyAndOscillate) {
    for (const auto fn :
         {&TabAction::easeInElastic, &TabAction::easeOutElastic, &TabAction::easeInOutElastic}) {
        EXPECT_EQ(fn(0), 0.0f);
        EXPECT_EQ(fn(1), 1.0f);
    }
    // In: the swing grows towards the end; out: it decays after the start.
    EXPECT_LT(std::abs(TabAction::easeInElastic(0.3f)), std::abs(TabAction::easeInElastic(0.9f)));
    // By the formula the distance from 1 is 0.25 at k = 0.1 and about 0.004 at k = 0.7.
    EXPECT_GT(std::abs(TabAction::easeOutElastic(0.1f) - 1),
              std::abs(TabAction::easeOutElastic(0.7f) - 1));
    EXPECT_GT(TabAction::easeOutElastic(0.1f), 1.0f);  // overshoot
}

TEST(EasingCurvesTest, BounceEndsAtOne) {
    // The bounce formula has no special case for its end: the last arc must add up to 0.015625 +
    // 0.984375, hence the comparison with a few units of float rounding allowed.
    EXPECT_FLOAT_EQ(TabAction::GetCurveFunc(CurveType::easeOutBounce)(1), 1.0f);
    EXPECT_FLOAT_EQ(TabAction::easeInBounce(1), 1.0f);
    EXPECT_FLOAT_EQ(TabAction::easeInOutBounce(1), 1.0f);
}

}  // namespace

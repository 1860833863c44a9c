// The easing curves: Penner's equations, values 1 to 18 in the classic form
// and 19 to 30 in the closed form, all in single precision. The expo entries
// keep the shapes the scripts are tuned to: expoEaseIn has no special case at
// 0, and expoEaseOut and expoEaseInOut are the sine curves.
#include "core/actions/TabAction.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kPi = 3.1415927f;
// Sets how far the back curves overshoot: easeInBack dips to about -0.1 near k = 0.42, and
// easeOutBack mirrors that above 1.
constexpr float c1 = 1.70158f;
constexpr float c2 = c1 * 1.525f;
// One more than c1, so that easeInBack(1) = c3 - c1 = 1 and easeOutBack(0) = 1 - c3 + c1 = 0.
// Changing c1 alone keeps both ends in place.
constexpr float c3 = c1 + 1.0f;
// The elastic curves multiply this by 10k, so one swing lasts 0.3 of the duration; c5 is
// multiplied by 20k and gives 0.225.
constexpr float c4 = (2.0f * kPi) / 3.0f;
constexpr float c5 = (2.0f * kPi) / 4.5f;
// Equal to d1 squared, which makes the first bounce parabola reach exactly 1 at k = 1 / d1. The
// two must change together.
constexpr float n1 = 7.5625f;
constexpr float d1 = 2.75f;

float Pow(float base, float exponent) {
    return std::pow(base, exponent);
}

}  // namespace

TabAction::CurveFunc TabAction::GetCurveFunc(CurveType type) {
    // The table fills itself on first use, with no lock, which relies on the main-thread rule. The
    // lookup uses find, so an unknown type adds no entry.
    if (curveFuncDic.empty()) InitCurveFuncDic();
    const auto found = curveFuncDic.find(type);
    return found == curveFuncDic.end() ? nullptr : found->second;
}

void TabAction::InitCurveFuncDic() {
    using C = CurveType;
    const std::pair<CurveType, CurveFunc> curves[] = {
        {C::circleEaseOut, &circleEaseOut},
        {C::circleEaseIn, &circleEaseIn},
        {C::circleEaseInOut, &circleEaseInOut},
        {C::quadEaseOut, &quadEaseOut},
        {C::quadEaseIn, &quadEaseIn},
        {C::quadEaseInOut, &quadEaseInOut},
        {C::cubicEaseIn, &cubicEaseIn},
        {C::cubicEaseOut, &cubicEaseOut},
        {C::cubicEaseInOut, &cubicEaseInOut},
        {C::sineEaseIn, &sineEaseIn},
        {C::sineEaseOut, &sineEaseOut},
        {C::sineEaseInOut, &sineEaseInOut},
        {C::expoEaseIn, &expoEaseIn},
        {C::expoEaseOut, &expoEaseOut},
        {C::expoEaseInOut, &expoEaseInOut},
        {C::quintEaseIn, &quintEaseIn},
        {C::quintEaseOut, &quintEaseOut},
        {C::quintEaseInOut, &quintEaseInOut},
        {C::easeInQuart, &easeInQuart},
        {C::easeOutQuart, &easeOutQuart},
        {C::easeInOutQuart, &easeInOutQuart},
        {C::easeInBack, &easeInBack},
        {C::easeOutBack, &easeOutBack},
        {C::easeInOutBack, &easeInOutBack},
        {C::easeInElastic, &easeInElastic},
        {C::easeOutElastic, &easeOutElastic},
        {C::easeInOutElastic, &easeInOutElastic},
        {C::easeOutBounce, &easeOutBounce},
        {C::easeInBounce, &easeInBounce},
        {C::easeInOutBounce, &easeInOutBounce},
    };
    // emplace leaves existing entries alone, so a repeated call changes nothing.
    for (const auto& [type, fn] : curves) curveFuncDic.emplace(type, fn);
}

// Needs k within 0 to 1: beyond that the root can get a negative argument and yield NaN. The same
// holds for the other two circle curves.
float TabAction::circleEaseOut(float k) {
    k -= 1.0f;
    return std::sqrt(1.0f - k * k);
}

float TabAction::circleEaseIn(float k) {
    return 1.0f - std::sqrt(1.0f - k * k);
}

float TabAction::circleEaseInOut(float k) {
    float u = 2.0f * k;
    if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    // Shifts the second half to -1..0. At k = 0.5, u becomes -1, the root is 0 and the result 0.5,
    // where the first half also ends.
    u -= 2.0f;
    return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
}

float TabAction::quadEaseOut(float k) {
    return -k * (k - 2.0f);
}

float TabAction::quadEaseIn(float k) {
    return k * k;
}

float TabAction::quadEaseInOut(float k) {
    const float u = 2.0f * k;
    if (u < 1.0f) return 0.5f * u * u;
    // Joins the first half at u = 1 with -0.5 * (0 - 1) = 0.5 and ends at u = 2 with -0.5 * (-1 -
    // 1) = 1.
    return -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
}

float TabAction::cubicEaseIn(float k) {
    return k * k * k;
}

float TabAction::cubicEaseOut(float k) {
    k -= 1.0f;
    // The shifted k is negative and an odd power keeps its sign, so adding 1 climbs from 0 to 1; k
    // = 0.5 gives 1 - 0.125 = 0.875.
    return k * k * k + 1.0f;
}

float TabAction::cubicEaseInOut(float k) {
    float u = 2.0f * k;
    if (u < 1.0f) return 0.5f * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float TabAction::sineEaseIn(float k) {
    return 1.0f - std::cos(k * kPi / 2.0f);
}

float TabAction::sineEaseOut(float k) {
    return std::sin(k * kPi / 2.0f);
}

float TabAction::sineEaseInOut(float k) {
    return -0.5f * (std::cos(k * kPi) - 1.0f);
}

float TabAction::expoEaseIn(float k) {
    return Pow(2.0f, 10.0f * (k - 1.0f));
}

float TabAction::expoEaseOut(float k) {
    return sineEaseOut(k);
}

float TabAction::expoEaseInOut(float k) {
    return sineEaseInOut(k);
}

float TabAction::quintEaseIn(float k) {
    return k * k * k * k * k;
}

float TabAction::quintEaseOut(float k) {
    k -= 1.0f;
    return k * k * k * k * k + 1.0f;
}

float TabAction::quintEaseInOut(float k) {
    float u = 2.0f * k;
    if (u < 1.0f) return 0.5f * u * u * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float TabAction::easeInQuart(float k) {
    return k * k * k * k;
}

float TabAction::easeOutQuart(float k) {
    // An even power loses the sign, so this one is subtracted from 1 instead of added as in the
    // cubic and quintic curves.
    return 1.0f - Pow(1.0f - k, 4.0f);
}

float TabAction::easeInOutQuart(float k) {
    if (k < 0.5f) return 8.0f * k * k * k * k;
    return 1.0f - Pow(-2.0f * k + 2.0f, 4.0f) / 2.0f;
}

float TabAction::easeInBack(float k) {
    return c3 * k * k * k - c1 * k * k;
}

float TabAction::easeOutBack(float k) {
    // The base is negative before the end; pow accepts that only because the exponents are whole
    // numbers.
    return 1.0f + c3 * Pow(k - 1.0f, 3.0f) + c1 * Pow(k - 1.0f, 2.0f);
}

float TabAction::easeInOutBack(float k) {
    // At k = 0.5 both branches give 0.5, since c2 cancels out of each. A change to c2 must be the
    // same in both lines.
    if (k < 0.5f) return (Pow(2.0f * k, 2.0f) * ((c2 + 1.0f) * 2.0f * k - c2)) / 2.0f;
    return (Pow(2.0f * k - 2.0f, 2.0f) * ((c2 + 1.0f) * (k * 2.0f - 2.0f) + c2) + 2.0f) / 2.0f;
}

float TabAction::easeInElastic(float k) {
    // The formula alone would start at about -0.0005, so the start is pinned to exactly 0. In
    // easeOutElastic the pin at k = 1 removes a similar excess above 1.
    if (k == 0.0f) return 0.0f;
    if (k == 1.0f) return 1.0f;
    return -Pow(2.0f, 10.0f * k - 10.0f) * std::sin((k * 10.0f - 10.75f) * c4);
}

float TabAction::easeOutElastic(float k) {
    if (k == 0.0f) return 0.0f;
    if (k == 1.0f) return 1.0f;
    return Pow(2.0f, -10.0f * k) * std::sin((k * 10.0f - 0.75f) * c4) + 1.0f;
}

float TabAction::easeInOutElastic(float k) {
    if (k == 0.0f) return 0.0f;
    if (k == 1.0f) return 1.0f;
    const float v = 20.0f * k;
    // At v = 10 the sine is -1 in both branches, so they meet at 0.5.
    if (v < 10.0f) return -(Pow(2.0f, v - 10.0f) * std::sin((v - 11.125f) * c5)) / 2.0f;
    return Pow(2.0f, 10.0f - v) * std::sin((v - 11.125f) * c5) / 2.0f + 1.0f;
}

float TabAction::easeOutBounce(float k) {
    // Four parabolas that touch 1 at k = 1/d1, 2/d1, 2.5/d1 and 1. Each later one is centred
    // between its limits and lifted so that it meets 1 again: in the second, 0.5/d1 from the
    // centre adds 0.25 to 0.75.
    if (k < 1.0f / d1) return n1 * k * k;
    if (k < 2.0f / d1) {
        k -= 1.5f / d1;
        return n1 * k * k + 0.75f;
    }
    if (k < 2.5f / d1) {
        k -= 2.25f / d1;
        return n1 * k * k + 0.9375f;
    }
    k -= 2.625f / d1;
    return n1 * k * k + 0.984375f;
}

float TabAction::easeInBounce(float k) {
    return 1.0f - easeOutBounce(1.0f - k);
}

float TabAction::easeInOutBounce(float k) {
    const float u = 2.0f * k;
    // The first half is the bounce played backwards at half height: k = 0.25 gives u = 0.5,
    // easeOutBounce 0.765625 and a result of about 0.117.
    if (u < 1.0f) return 0.5f - easeOutBounce(1.0f - u) / 2.0f;
    return easeOutBounce(u - 1.0f) / 2.0f + 0.5f;
}

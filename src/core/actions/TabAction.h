#pragma once
// The host's library of script-callable actions. Every action is a factory
// that returns an unstarted task (CSTab); the scripts start it and are called
// back when it ends. This part holds the easing curves, their lookup and the
// two value-driving actions, Tween and Curve, which report an interpolated
// value every frame. The class has no instances. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/actions/TweenCallback.h"
#include "core/tasks/CSTab.h"
#include "engine/AnimationCurve.h"

class TabAction {
public:
    TabAction() = delete;

    // Each curve maps a normalized time k (0 at the start, 1 at the end) to a
    // progress, 0 at k = 0 and 1 at k = 1 (expoEaseIn starts at 2^-10), with
    // overshoot allowed in between.
    enum class CurveType : int32_t {
        None = 0,
        circleEaseOut = 1,
        circleEaseIn = 2,
        circleEaseInOut = 3,
        quadEaseOut = 4,
        quadEaseIn = 5,
        quadEaseInOut = 6,
        cubicEaseIn = 7,
        cubicEaseOut = 8,
        cubicEaseInOut = 9,
        sineEaseIn = 10,
        sineEaseOut = 11,
        sineEaseInOut = 12,
        expoEaseIn = 13,
        expoEaseOut = 14,
        expoEaseInOut = 15,
        quintEaseIn = 16,
        quintEaseOut = 17,
        quintEaseInOut = 18,
        easeInQuart = 19,
        easeOutQuart = 20,
        easeInOutQuart = 21,
        easeInBack = 22,
        easeOutBack = 23,
        easeInOutBack = 24,
        easeInElastic = 25,
        easeOutElastic = 26,
        easeInOutElastic = 27,
        easeOutBounce = 28,
        easeInBounce = 29,
        easeInOutBounce = 30,
    };

    using CurveFunc = float (*)(float);

    // The curve of a type; nullptr for None and for any value without one
    // (negative, above 30), where callers fall back to the linear progress.
    static CurveFunc GetCurveFunc(CurveType type);
    static CurveFunc GetCurveFunc(int32_t type) {
        return GetCurveFunc(static_cast<CurveType>(type));
    }
    // Fills curveFuncDic with the 30 curves; GetCurveFunc calls it on first use.
    static void InitCurveFuncDic();

    static float circleEaseOut(float k);
    static float circleEaseIn(float k);
    static float circleEaseInOut(float k);
    static float quadEaseOut(float k);
    static float quadEaseIn(float k);
    static float quadEaseInOut(float k);
    static float cubicEaseIn(float k);
    static float cubicEaseOut(float k);
    static float cubicEaseInOut(float k);
    static float sineEaseIn(float k);
    static float sineEaseOut(float k);
    static float sineEaseInOut(float k);
    static float expoEaseIn(float k);
    static float expoEaseOut(float k);
    static float expoEaseInOut(float k);
    static float quintEaseIn(float k);
    static float quintEaseOut(float k);
    static float quintEaseInOut(float k);
    static float easeInQuart(float k);
    static float easeOutQuart(float k);
    static float easeInOutQuart(float k);
    static float easeInBack(float k);
    static float easeOutBack(float k);
    static float easeInOutBack(float k);
    static float easeInElastic(float k);
    static float easeOutElastic(float k);
    static float easeInOutElastic(float k);
    static float easeOutBounce(float k);
    static float easeInBounce(float k);
    static float easeInOutBounce(float k);

    // Reports beginValue + f(k) × (endValue − beginValue) every frame, k being
    // the elapsed share of `duration` (at most 1), first at the start with
    // k = 0; ends without result once the duration has passed, after
    // reporting endValue. A duration of 0 or less reports once and ends at the
    // start. Without a curve (None, or a type without one) f(k) = k.
    static std::shared_ptr<CSTab> Tween(TweenCallback callBack, float beginValue, float endValue,
                                        float duration);
    static std::shared_ptr<CSTab> Tween(TweenCallback callBack, float beginValue, float endValue,
                                        float duration, CurveType curveType);
    static std::shared_ptr<CSTab> Tween(TweenCallback callBack, float beginValue, float endValue,
                                        float duration, int32_t type);

    // Reports beginValue + v × (endValue − beginValue), v the curve's value
    // at the elapsed time divided by `ratio` (seconds of task time per unit of
    // curve time), until the curve's last key time; v is not clamped. The end
    // time is taken from the keys at the first start. A missing curve fails at
    // the start and at every update, through the task's error callback.
    static std::shared_ptr<CSTab> Curve(TweenCallback callBack, float beginValue, float endValue,
                                        std::shared_ptr<const Orvel::AnimationCurve> curve,
                                        float ratio = 1);

private:
    // Built by the first lookup, kept for the life of the process.
    static inline std::unordered_map<CurveType, CurveFunc> curveFuncDic;
};

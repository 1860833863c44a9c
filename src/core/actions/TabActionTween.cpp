// Tween and Curve: value-driving actions that report to their callback once
// per frame, the first time in the frame the scripts start them.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/actions/ActionBuilder.h"
#include "core/actions/TabAction.h"

namespace {

// The smaller of the two, but the second whenever the first is not smaller:
// a quotient that is not a number (a zero duration at the start) gives the
// end.
float MinOrSecond(float value, float limit) {
    return value < limit ? value : limit;
}

// The last report ends the action. When the callback fails on it (a setter
// whose target is gone) the failure goes to the task's error callback first,
// and the next step ends the action instead of running on past its end.
void ReportThenEnd(const TweenCallback& callBack, float value, CSTab& task, bool& ended,
                   bool last) {
    ended = last;
    if (callBack) callBack(value);
    if (last) task.stop();
}

struct TweenState {
    TweenCallback callBack;
    float beginValue = 0;
    float endValue = 0;
    float duration = 0;
    TabAction::CurveFunc curveFunc = nullptr;
    float curTime = 0;
    bool ended = false;
};

void TweenStart(TweenState& state, CSTab&) {
    state.curTime = 0;
    state.ended = false;
}

void TweenUpdate(TweenState& state, CSTab& task, float step) {
    if (state.ended) return task.stop();
    state.curTime += step;
    float k = MinOrSecond(state.curTime / state.duration, 1.0f);
    if (state.curveFunc) k = state.curveFunc(k);
    ReportThenEnd(state.callBack, state.beginValue + k * (state.endValue - state.beginValue), task,
                  state.ended, state.curTime >= state.duration);
}

struct CurveState {
    TweenCallback callBack;
    float beginValue = 0;
    float endValue = 0;
    std::shared_ptr<const Orvel::AnimationCurve> curve;
    float ratio = 1;
    float curTime = 0;
    float curveTime = 0;
    bool ended = false;
};

const Orvel::AnimationCurve& CurveOf(const CurveState& state) {
    if (!state.curve) throw std::invalid_argument("TabAction.Curve: the curve is nil");
    return *state.curve;
}

void CurveStart(CurveState& state, CSTab&) {
    const Orvel::AnimationCurve& curve = CurveOf(state);
    if (state.curveTime == 0)
        for (const Orvel::Keyframe& key : curve.keys())
            state.curveTime = std::max(state.curveTime, key.time);
    state.curTime = 0;
    state.ended = false;
}

void CurveUpdate(CurveState& state, CSTab& task, float step) {
    if (state.ended) return task.stop();
    const Orvel::AnimationCurve& curve = CurveOf(state);
    state.curTime += step;
    const float t = MinOrSecond(state.curTime / state.ratio, state.curveTime);
    const float v = curve.Evaluate(t);
    ReportThenEnd(state.callBack, state.beginValue + v * (state.endValue - state.beginValue), task,
                  state.ended, t >= state.curveTime);
}

}  // namespace

std::shared_ptr<CSTab> TabAction::Tween(TweenCallback callBack, float beginValue, float endValue,
                                        float duration) {
    return Tween(std::move(callBack), beginValue, endValue, duration, CurveType::None);
}

std::shared_ptr<CSTab> TabAction::Tween(TweenCallback callBack, float beginValue, float endValue,
                                        float duration, CurveType curveType) {
    ActionBuilder<TweenState> action(
        TweenState{std::move(callBack), beginValue, endValue, duration, GetCurveFunc(curveType)});
    action.OnUpdate(&TweenUpdate).OnStart(&TweenStart, FirstStep::Update);
    return action.Task();
}

std::shared_ptr<CSTab> TabAction::Tween(TweenCallback callBack, float beginValue, float endValue,
                                        float duration, int32_t type) {
    return Tween(std::move(callBack), beginValue, endValue, duration, static_cast<CurveType>(type));
}

std::shared_ptr<CSTab> TabAction::Curve(TweenCallback callBack, float beginValue, float endValue,
                                        std::shared_ptr<const Orvel::AnimationCurve> curve,
                                        float ratio) {
    ActionBuilder<CurveState> action(
        CurveState{std::move(callBack), beginValue, endValue, std::move(curve), ratio});
    action.OnUpdate(&CurveUpdate).OnStart(&CurveStart, FirstStep::Update);
    return action.Task();
}

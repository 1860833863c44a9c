#pragma once
// How every action of TabAction makes its task. A call makes one state record
// (the captured arguments and the working values) shared by the slot actions
// it puts into a new, stopped task; the record lives as long as the task holds
// those actions, and two tasks never share one.
//
//     ActionBuilder<WaitState> action(WaitState{key});
//     action.OnStart(&Begin, FirstStep::Update)   // s1, then one update with a step of 0
//         .OnUpdate(&Poll);                        // s1_update on the per-frame timers
//     return action.Task();
//
// Slot actions without state are made once per kind and shared by every task
// of that kind: StatelessUpdate<&Poll>(). Main thread only, as the task is.
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/tasks/CSTab.h"

// Whether the start action runs the action's own update (or late update)
// once, at once, with a step of 0, so that the first effect happens in the
// frame the scripts start the task.
enum class FirstStep { None, Update, LateUpdate };

template <class State>
class ActionBuilder {
public:
    using Start = void (*)(State&, CSTab&);
    using Update = void (*)(State&, CSTab&, float);

    explicit ActionBuilder(State state)
        : task_(std::make_shared<CSTab>()), state_(std::make_shared<State>(std::move(state))) {}

    State& state() { return *state_; }

    // s1: `start` (may be null), then the first step when asked for. The step
    // is the update given to OnUpdate or OnLateUpdate, which must come first.
    ActionBuilder& OnStart(Start start, FirstStep first = FirstStep::None) {
        const Update step = first == FirstStep::Update       ? update_
                            : first == FirstStep::LateUpdate ? lateUpdate_
                                                             : nullptr;
        if (first != FirstStep::None && !step)
            throw std::logic_error("ActionBuilder: the first step's update is not set yet");
        task_->s1 = [state = state_, start, step](CSTab& task) {
            if (start) start(*state, task);
            if (step) step(*state, task, 0.0f);
        };
        return *this;
    }

    // s1_update; an interval above 0 makes it an interval timer.
    ActionBuilder& OnUpdate(Update update, float interval = 0) {
        update_ = update;
        task_->s1_update = Shared(update);
        task_->s1_updateInterval = interval;
        return *this;
    }

    // s1_lateUpdate, on the manager ticked after each frame's updates.
    ActionBuilder& OnLateUpdate(Update update, float interval = 0) {
        lateUpdate_ = update;
        task_->s1_lateUpdate = Shared(update);
        task_->s1_lateUpdateInterval = interval;
        return *this;
    }

    // s1_final: runs at every end of the task, also on cancellation.
    ActionBuilder& OnFinal(Start final) {
        task_->s1_final = [state = state_, final](CSTab& task) { final(*state, task); };
        return *this;
    }

    // s1_event: keeps a task without update slots running until it is stopped.
    ActionBuilder& KeepRunning() {
        task_->s1_event = true;
        return *this;
    }

    const std::shared_ptr<CSTab>& Task() const { return task_; }

private:
    // Called every tick: behind a share, so the tick copies no state.
    CSTab::UpdateAction Shared(Update update) const {
        auto action = std::make_shared<const CSTab::UpdateAction>(
            [state = state_, update](CSTab& task, float step) { update(*state, task, step); });
        return CSTab::SharedUpdateAction{std::move(action)};
    }

    std::shared_ptr<CSTab> task_;
    std::shared_ptr<State> state_;
    Update update_ = nullptr;
    Update lateUpdate_ = nullptr;
};

// The one update action of a kind whose update uses no state of its own.
template <void (*Fn)(CSTab&, float)>
const CSTab::UpdateAction& StatelessUpdate() {
    static const CSTab::UpdateAction action = Fn;
    return action;
}

// The one start or final action of a kind without state of its own.
template <void (*Fn)(CSTab&)>
const CSTab::Action& StatelessAction() {
    static const CSTab::Action action = Fn;
    return action;
}

#pragma once
// One piece of a patch step's heavy work, run where the step's variant says:
// on the worker pool (the awaiting step goes on on the main thread), or at
// once on the calling thread, so that the host forms of the steps run to
// their end without threads and the task forms keep the main thread free.
#include <type_traits>
#include <utility>

#include "engine/Task.h"

template <class F>
Orvel::Task<std::invoke_result_t<F&>> StepJob(bool onWorker, F fn) {
    if (!onWorker) co_return fn();
    auto work = Orvel::RunOnWorker(std::move(fn));
    co_return co_await work;
}

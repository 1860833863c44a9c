#include "core/tasks/CSTab.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

#include "core/Log.h"
#include "core/Singleton.h"
#include "core/tasks/CSTabAsycSourceMgr.h"
#include "core/tasks/CSTabCallBackMgr.h"
#include "core/tasks/TimerMgr.h"
#include "engine/MainThread.h"

struct CSTab::Thread::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool interrupted = false;  // guarded by mutex
    std::atomic<bool> finished{false};
};

namespace {

// The state of the thread body running on this thread, if any: what
// InterruptibleSleep waits on.
thread_local CSTab::Thread::State* currentThread = nullptr;

std::string ActionFailure(const std::exception& e) {
    return std::string("CSTab 执行 Action 异常 ") + e.what();
}

std::string AsyncFailure(const std::string& what) {
    return "CSTab Async 异常 " + what;
}

// What a finished thread body leaves behind: the last share of the task may
// be among it, and the task holds script references, which are only touched
// on the main thread.
struct ReleaseOnMainThread {
    std::shared_ptr<CSTab> task;
    CSTab::Action body;
    void operator()() const {}
};

}  // namespace

void CSTab::Value::Push(lua_State* L) const {
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                lua_pushnil(L);
            else if constexpr (std::is_same_v<V, HostObject>)
                v.push(L, v.object);
            else
                Lua::Push(L, v);
        },
        v_);
}

bool CSTab::Thread::IsAlive() const {
    return state_ && !state_->finished.load();
}

void CSTab::Thread::Interrupt() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->interrupted = true;
    }
    state_->wake.notify_all();
}

void CSTab::InterruptibleSleep(std::chrono::milliseconds duration) {
    Thread::State* state = currentThread;
    if (!state) return std::this_thread::sleep_for(duration);
    std::unique_lock lock(state->mutex);
    if (!state->wake.wait_for(lock, duration, [state] { return state->interrupted; })) return;
    // Taken by this wait, as an interruption is: a body that catches it can wait again.
    state->interrupted = false;
    throw ThreadInterrupted();
}

void CSTab::_OnLuaStart(Lua::Table table) {
    if (!isStoped) AbandonRun();
    // Each run has its own source: a body of an earlier run that is still
    // winding down must not take this run's.
    asyncSource.reset();
    isStoped = false;
    luaTab = std::move(table);
    const uint64_t run = ++run_;
    const auto ended = [this, run] { return isStoped || run_ != run; };

    executeAction(s1);
    if (ended()) return;
    if (s1_async) executeAsync();
    if (ended()) return;
    RegisterTimers();
    StartThread();
    if (!KeepsRunning()) stop();
}

void CSTab::_OnLuaStop() {
    isStoped = true;
    RemoveTimers();
    if (thread.IsAlive()) thread.Interrupt();
    if (asyncSource) {
        // A reaction may end the body at once, and its end lets go of the source.
        const Source source = asyncSource;
        source->Cancel();
    }
    if (s1_final) {
        const Action final = s1_final;
        final(*this);
    }
    if (!luaTab.IsNil() && isStoped) luaTab = Lua::Table();
    if (!IsReuse) Dispose();
}

void CSTab::stop() {
    isStoped = true;
    RemoveTimers();
    if (asyncSource) {
        const Source source = asyncSource;
        Singleton<CSTabAsycSourceMgr>::Instance()->RemoveExecuteSource(source);
        source->Cancel();
    }
    if (s1_final) {
        const Action final = s1_final;
        final(*this);
    }
    if (luaTab.IsNil()) return;
    // A copy: the callback may start the task again with another table.
    CallBack(Lua::Table(luaTab));
    if (isStoped) luaTab = Lua::Table();
    if (!IsReuse) Dispose();
}

void CSTab::CallBack(const Lua::Table& table) {
    const auto callbacks = Singleton<CSTabCallBackMgr>::Instance();
    if (outputObj.HasValue()) {
        if (const auto fn = callbacks->onCSReturn(table)) fn->Call(table, outputObj);
        return;
    }
    if (const auto fn = callbacks->onCSStop(table)) fn->Call(table);
}

void CSTab::output(Value value) {
    outputObj = std::move(value);
}

void CSTab::upwardNotify(const Value& value) {
    if (const auto fn = onCSNotify()) fn->Call(luaTab, value);
}

void CSTab::PrintError(const std::string& text) {
    if (const auto fn = printCSTabError()) fn->Call(luaTab, text);
}

std::optional<Lua::Function> CSTab::onCSReturn() const {
    return Singleton<CSTabCallBackMgr>::Instance()->onCSReturn(luaTab);
}

std::optional<Lua::Function> CSTab::onCSStop() const {
    return Singleton<CSTabCallBackMgr>::Instance()->onCSStop(luaTab);
}

std::optional<Lua::Function> CSTab::onCSNotify() const {
    return Singleton<CSTabCallBackMgr>::Instance()->onCSNotify(luaTab);
}

std::optional<Lua::Function> CSTab::printCSTabError() const {
    return Singleton<CSTabCallBackMgr>::Instance()->printCSTabError(luaTab);
}

void CSTab::Dispose() {
    s1 = nullptr;
    s1_update = nullptr;
    s1_fixedUpdate = nullptr;
    s1_lateUpdate = nullptr;
    s1_thread = nullptr;
    s1_final = nullptr;
    s1_async = nullptr;
}

// The slot is called through a copy: an action may clear or replace its own
// slot (stop clears them all) while it runs.
void CSTab::executeAction(const Action& action) {
    if (!action) return;
    const Action call = action;
    try {
        call(*this);
    } catch (const std::exception& e) {
        PrintError(ActionFailure(e));
    }
}

void CSTab::executeUpdateAction(const UpdateAction& action, float step) {
    if (!action) return;
    try {
        // A copy of the share keeps a shared action alive as a copy of the
        // function would, without the allocation that copy costs every tick.
        if (const auto* shared = action.target<SharedUpdateAction>()) {
            const std::shared_ptr<const UpdateAction> call = shared->action;
            (*call)(*this, step);
            return;
        }
        const UpdateAction call = action;
        call(*this, step);
    } catch (const std::exception& e) {
        PrintError(ActionFailure(e));
    }
}

void CSTab::executeAsync() {
    const Source source = Singleton<CSTabAsycSourceMgr>::Instance()->DequeueAsyncSource();
    asyncSource = source;
    // Fire and forget: the coroutine keeps itself, and through `self` the
    // task, alive until the body has finished.
    RunAsync(shared_from_this(), s1_async, source);
}

Orvel::Task<void> CSTab::RunAsync(std::shared_ptr<CSTab> self, AsyncDelegateInvoke body,
                                  Source source) {
    std::optional<std::string> failure;
    try {
        co_await body(*self, source->Token());
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A body ended by its own cancellation is no error: the task was stopped.
    if (failure && !source->IsCancellationRequested()) {
        self->PrintError(AsyncFailure(*failure));
        self->stop();
    }
    self->FinishAsync(source);
}

void CSTab::FinishAsync(const Source& source) {
    Singleton<CSTabAsycSourceMgr>::Instance()->TryEnqueueAsyncSource(source);
    // A later run owns the slot, and its own body decides its end.
    if (asyncSource != source) return;
    asyncSource.reset();
    if (!isStoped && !HasUpdateSlot() && !s1_event) stop();
}

void CSTab::RegisterTimers() {
    const std::shared_ptr<CSTab> self = shared_from_this();
    if (s1_update)
        timerId = Singleton<TimerMgr>::Instance()->CreateTimer(
            [self](float step) { self->executeUpdateAction(self->s1_update, step); },
            s1_updateInterval);
    if (s1_lateUpdate)
        lateTimerId = TimerMgr::LateInstance()->CreateTimer(
            [self](float step) { self->executeUpdateAction(self->s1_lateUpdate, step); },
            s1_lateUpdateInterval);
    if (s1_fixedUpdate)
        fixedTimerId = TimerMgr::FixedInstance()->CreateTimer(
            [self](float step) { self->executeUpdateAction(self->s1_fixedUpdate, step); },
            s1_fixedUpdateInterval);
}

void CSTab::RemoveTimers() {
    // Without a per-frame manager none of its timers exists; asking for it
    // would only make one.
    if (timerId != 0 && Singleton<TimerMgr>::HasInstance())
        Singleton<TimerMgr>::Instance()->RemoveTimer(timerId);
    if (lateTimerId != 0) TimerMgr::LateInstance()->RemoveTimer(lateTimerId);
    if (fixedTimerId != 0) TimerMgr::FixedInstance()->RemoveTimer(fixedTimerId);
}

void CSTab::AbandonRun() {
    RemoveTimers();
    if (!asyncSource) return;
    const Source source = asyncSource;
    source->Cancel();
}

void CSTab::StartThread() {
    if (!s1_thread) return;
    auto state = std::make_shared<Thread::State>();
    std::thread worker([self = shared_from_this(), body = s1_thread, state]() mutable {
        currentThread = state.get();
        self->ThreadWork(body);
        currentThread = nullptr;
        Orvel::MainThread::Post(ReleaseOnMainThread{std::move(self), std::move(body)});
        state->finished = true;
    });
    worker.detach();
    thread = Thread(std::move(state));
}

// Runs on the body's own thread, so a failure cannot go to the scripts (they
// live on the main thread, and the task may have ended long ago): it goes to
// the log, which takes lines from any thread.
void CSTab::ThreadWork(const Action& body) {
    try {
        body(*this);
    } catch (const ThreadInterrupted&) {
        // The end _OnLuaStop asked for.
    } catch (const std::exception& e) {
        Common::Log::Error(std::string("CSTab Thread 异常 ") + e.what());
    }
}

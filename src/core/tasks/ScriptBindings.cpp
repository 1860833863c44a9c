#include "core/tasks/ScriptBindings.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/tasks/CSTab.h"
#include "engine/CancellationToken.h"
#include "engine/Task.h"
#include "native/LuaClass.h"

namespace {

// A script function in a slot. It gets the task as the shared object, so the
// script sees the very userdata it holds. Held through a shared_ptr: the task
// calls each slot through a copy, and copying must not make a new reference.
using ScriptFunction = std::shared_ptr<const Lua::Function>;

struct ScriptAction {
    ScriptFunction fn;
    void operator()(CSTab& task) const { fn->Call(task.shared_from_this()); }
};

struct ScriptUpdateAction {
    ScriptFunction fn;
    void operator()(CSTab& task, float step) const { fn->Call(task.shared_from_this(), step); }
};

using HostTask = Orvel::Task<void>;
using SharedHostTask = std::shared_ptr<HostTask>;

// Waits for the host task exactly as a host body awaits one. A run stopped
// meanwhile has cancelled the token: the body's end is then no error and
// stops nothing (the operations handed to scripts do not take a token, so the
// wait ends when the operation does).
HostTask AwaitHostTask(SharedHostTask task) {
    co_await *task;
}

SharedHostTask AsHostTask(const Lua::Value& result) {
    if (result.Type() == LUA_TUSERDATA) {
        try {
            if (auto task = result.As<SharedHostTask>()) return task;
        } catch (const Lua::TypeError&) {
            // Another class's object: reported below like any other value.
        }
    }
    throw std::runtime_error(std::string("the s1_async function returned ") + result.TypeName() +
                             ", not an awaitable task of the host");
}

// A script body is called with the task and the run's token, and hands back
// the host task to wait for (one of the host's asynchronous operations).
struct ScriptAsyncBody {
    ScriptFunction fn;
    HostTask operator()(CSTab& task, Orvel::CancellationToken token) const {
        const auto result = fn->Call<Lua::Value>(task.shared_from_this(),
                                                 std::make_shared<Orvel::CancellationToken>(token));
        return AwaitHostTask(AsHostTask(result));
    }
};

// What a script reads from a slot: its own function back, `true` for an
// action of the host (which has no script form), nil when the slot is empty.
struct SlotView {
    ScriptFunction fn;
    bool set = false;
};

template <class Wrapper, class Slot>
SlotView View(const Slot& slot) {
    if (const auto* script = slot.template target<Wrapper>()) return {script->fn, true};
    return {nullptr, static_cast<bool>(slot)};
}

}  // namespace

template <>
struct Lua::Stack<SlotView> {
    static void Push(lua_State* L, const SlotView& v) {
        if (v.fn) return v.fn->Push(L);
        if (v.set) return lua_pushboolean(L, 1);
        lua_pushnil(L);
    }
    static Fail Get(lua_State*, int, SlotView&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "slot"; }
};

namespace {

template <auto Slot, class Wrapper>
void BindSlot(Lua::Class<CSTab>& cls, const char* name) {
    cls.property(
        name, [](const CSTab& task) { return View<Wrapper>(task.*Slot); },
        [](CSTab& task, std::optional<Lua::Function> fn) {
            if (!fn) {
                task.*Slot = nullptr;
                return;
            }
            task.*Slot = Wrapper{std::make_shared<const Lua::Function>(std::move(*fn))};
        });
}

// A thread body runs beside the main thread; a script function there would run
// Lua on a second thread, which the one Lua state cannot take.
void BindThreadSlot(Lua::Class<CSTab>& cls) {
    cls.property(
        "s1_thread",
        [](const CSTab& task) {
            return SlotView{nullptr, static_cast<bool>(task.s1_thread)};
        },
        [](CSTab& task, std::optional<Lua::Function> fn) {
            if (fn)
                throw std::invalid_argument(
                    "a script function cannot be a thread body: scripts run on the main thread "
                    "only");
            task.s1_thread = nullptr;
        });
}

}  // namespace

namespace {

struct Failure {
    bool canceled = false;
    std::string text;
};

// What ended a finished task: nothing for a success (and while it runs).
std::optional<Failure> FailureOf(const HostTask& task) {
    if (!task.IsCompleted()) return std::nullopt;
    try {
        task.GetResult();
    } catch (const Orvel::OperationCanceledException& e) {
        return Failure{true, e.what()};
    } catch (const std::exception& e) {
        return Failure{false, e.what()};
    }
    return std::nullopt;
}

// Host.Orvel.Task: what the host's asynchronous operations hand the scripts.
// A script tests whether and how it finished, or hands it to s1_async.
void BindHostTask(Lua::Env& env) {
    Lua::Class<HostTask>(env, "Orvel.Task")
        .property("IsCompleted", [](const HostTask& task) { return task.IsCompleted(); })
        .property("IsFaulted",
                  [](const HostTask& task) {
                      const auto failure = FailureOf(task);
                      return failure && !failure->canceled;
                  })
        .property("IsCanceled",
                  [](const HostTask& task) {
                      const auto failure = FailureOf(task);
                      return failure && failure->canceled;
                  })
        // The text of the error that ended the task; nil while it runs and
        // after a success.
        .property("Exception",
                  [](const HostTask& task) -> std::optional<std::string> {
                      if (auto failure = FailureOf(task)) return std::move(failure->text);
                      return std::nullopt;
                  })
        // Raises the error that failed the task, or an error while it runs.
        .method("GetResult", [](const HostTask& task) { task.GetResult(); });
}

// Host.Orvel.CancellationToken: the token an s1_async body gets with its
// task; it reads as cancelled once the run is stopped.
void BindCancellationToken(Lua::Env& env) {
    using Token = Orvel::CancellationToken;
    Lua::Class<Token>(env, "Orvel.CancellationToken")
        .property("IsCancellationRequested",
                  [](const Token& token) { return token.IsCancellationRequested(); })
        .property("CanBeCanceled", [](const Token& token) { return token.CanBeCanceled(); })
        .method("ThrowIfCancellationRequested",
                [](const Token& token) { token.ThrowIfCancellationRequested(); });
}

}  // namespace

void RegisterTaskBindings(Lua::Env& env) {
    BindHostTask(env);
    BindCancellationToken(env);
    Lua::Class<CSTab> cls(env, "CSTab");
    cls.ctor<>();
    BindSlot<&CSTab::s1, ScriptAction>(cls, "s1");
    BindSlot<&CSTab::s1_update, ScriptUpdateAction>(cls, "s1_update");
    BindSlot<&CSTab::s1_fixedUpdate, ScriptUpdateAction>(cls, "s1_fixedUpdate");
    BindSlot<&CSTab::s1_lateUpdate, ScriptUpdateAction>(cls, "s1_lateUpdate");
    BindThreadSlot(cls);
    BindSlot<&CSTab::s1_final, ScriptAction>(cls, "s1_final");
    BindSlot<&CSTab::s1_async, ScriptAsyncBody>(cls, "s1_async");
    cls.property("s1_event", &CSTab::s1_event)
        .property("s1_updateInterval", &CSTab::s1_updateInterval)
        .property("s1_lateUpdateInterval", &CSTab::s1_lateUpdateInterval)
        .property("s1_fixedUpdateInterval", &CSTab::s1_fixedUpdateInterval)
        .property("IsReuse", &CSTab::IsReuse)
        .method("_OnLuaStart", &CSTab::_OnLuaStart)
        .method("_OnLuaStop", &CSTab::_OnLuaStop)
        .method("stop", &CSTab::stop)
        .method("output", &CSTab::output)
        .method("upwardNotify", &CSTab::upwardNotify)
        .method("PrintError", &CSTab::PrintError);
}

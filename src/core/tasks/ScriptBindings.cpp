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

// The scripts have no awaitable of the host's to hand back, and no way to take
// the token, so a script body is called with the task alone and its result
// never counts as a task: the body fails and the task reports and stops.
struct ScriptAsyncBody {
    ScriptFunction fn;
    Orvel::Task<void> operator()(CSTab& task, Orvel::CancellationToken) const {
        const auto result = fn->Call<Lua::Value>(task.shared_from_this());
        throw std::runtime_error(std::string("the s1_async function returned ") +
                                 result.TypeName() + ", not an awaitable task of the host");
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

void RegisterTaskBindings(Lua::Env& env) {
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

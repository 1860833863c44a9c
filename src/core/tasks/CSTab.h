#pragma once
// The one task object through which the host hands the scripts every
// operation that ends later. Host code makes a CSTab, fills some slots and
// returns it unstarted; the scripts start it with their task table
// (_OnLuaStart) and are called back through the task class's onCSReturn,
// onCSStop, onCSNotify and printCSTabError.
//
//     auto tab = std::make_shared<CSTab>();
//     tab->s1_update = [](CSTab& task, float) { if (Done()) task.stop(); };
//     tab->s1_final = [](CSTab& task) { Release(); };
//     return tab;
//
// Always std::shared_ptr-owned: timers, the asynchronous body and the worker
// thread each hold a share while they run. Main thread only, except the
// thread body, which must not touch the task's slots, its result or the
// scripts (post to Orvel::MainThread for that).
//
// A script reading a slot gets its own function back, `true` for an action of
// the host and nil for an empty slot. A script function cannot be the thread
// body; one given as s1_async gets the task and the run's token and hands back
// a host task (Host.Orvel.Task) to wait for, and anything else fails the run.
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <lua.hpp>

#include "engine/CancellationToken.h"
#include "engine/Task.h"
#include "native/LuaEnvCore.h"
#include "native/LuaObject.h"
#include "native/LuaRef.h"
#include "native/LuaStack.h"

class CSTab : public std::enable_shared_from_this<CSTab> {
public:
    using Action = std::function<void(CSTab&)>;
    using UpdateAction = std::function<void(CSTab&, float)>;
    // The asynchronous body: it gets the task and the token of its run and
    // hands back the task to wait for.
    using AsyncDelegateInvoke = std::function<Orvel::Task<void>(CSTab&, Orvel::CancellationToken)>;
    using Source = std::shared_ptr<Orvel::CancellationSource>;

    // An update action behind a share, for host actions that run every frame:
    // the task calls it through a copy of the share, where a copy of any other
    // action with state may allocate at every tick.
    struct SharedUpdateAction {
        std::shared_ptr<const UpdateAction> action;
        void operator()(CSTab& task, float step) const { (*action)(task, step); }
    };

    // A result or progress value for the scripts: nothing, a boolean, a
    // number, a text, any script value (a table stays that table), or a host
    // object of a bound class, which reaches the scripts as its userdata.
    class Value {
    public:
        Value() = default;
        Value(std::nullptr_t) {}
        template <class B>
        requires std::same_as<B, bool> Value(B v) : v_(v) {}
        template <std::integral I>
        requires(!std::same_as<I, bool>) Value(I v) : v_(static_cast<int64_t>(v)) {}
        template <std::floating_point F>
        Value(F v) : v_(static_cast<double>(v)) {}
        Value(const char* text) {
            if (text) v_ = std::string(text);
        }
        Value(std::string text) : v_(std::move(text)) {}
        Value(std::string_view text) : v_(std::string(text)) {}
        // A script nil stays "nothing".
        Value(Lua::Value value) {
            if (!value.IsNil()) v_ = std::move(value);
        }
        template <class T>
        requires Lua::HostClass<T> Value(std::shared_ptr<T> object) {
            if (object) v_ = HostObject{std::move(object), &PushObject<T>, Lua::detail::KeyOf<T>()};
        }

        bool HasValue() const { return !std::holds_alternative<std::monostate>(v_); }

        // The value when it holds a T (bool, int64_t, double, std::string,
        // Lua::Value); nullptr otherwise.
        template <class T>
        const T* TryGet() const {
            return std::get_if<T>(&v_);
        }
        // The host object when it holds one of exactly this class.
        template <class T>
        std::shared_ptr<T> TryGetObject() const {
            const auto* held = std::get_if<HostObject>(&v_);
            if (!held || held->key != Lua::detail::KeyOf<T>()) return nullptr;
            return std::static_pointer_cast<T>(held->object);
        }

        // Pushes the script value (nil when empty) onto a state of the value's
        // environment.
        void Push(lua_State* L) const;

    private:
        struct HostObject {
            std::shared_ptr<void> object;
            void (*push)(lua_State*, const std::shared_ptr<void>&);
            Lua::detail::ClassKey key;
        };
        template <class T>
        static void PushObject(lua_State* L, const std::shared_ptr<void>& object) {
            Lua::Push(L, std::static_pointer_cast<T>(object));
        }

        std::variant<std::monostate, bool, int64_t, double, std::string, Lua::Value, HostObject> v_;
    };

    // Thrown inside a thread body by InterruptibleSleep once _OnLuaStop asked
    // the thread to stop.
    class ThreadInterrupted : public std::runtime_error {
    public:
        ThreadInterrupted() : std::runtime_error("Thread was interrupted from a waiting state.") {}
    };

    // The thread of one start's thread body; empty until a start had one.
    // Detached: the task never waits for it, and a new start's thread does not
    // wait for the last one.
    class Thread {
    public:
        Thread() = default;
        explicit operator bool() const { return state_ != nullptr; }
        // Started and its body not yet finished.
        bool IsAlive() const;
        // The current or next InterruptibleSleep on that thread throws
        // ThreadInterrupted.
        void Interrupt();

        struct State;

    private:
        friend class CSTab;
        explicit Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    // Waits on a thread body's thread; throws ThreadInterrupted at once when
    // the task's _OnLuaStop asked that thread to stop, before or during the
    // wait. On any other thread it is a plain sleep.
    static void InterruptibleSleep(std::chrono::milliseconds duration);

    CSTab() = default;
    CSTab(const CSTab&) = delete;
    CSTab& operator=(const CSTab&) = delete;

    // Starts a run for the scripts' task table.
    void _OnLuaStart(Lua::Table table);
    // Ends the run without calling the scripts back.
    void _OnLuaStop();
    // Ends the run and calls the scripts back with the result, if any.
    void stop();
    void output(Value value);
    void upwardNotify(const Value& value);
    void PrintError(const std::string& text);

    // The cached script callbacks, looked up from this task's table.
    std::optional<Lua::Function> onCSReturn() const;
    std::optional<Lua::Function> onCSStop() const;
    std::optional<Lua::Function> onCSNotify() const;
    std::optional<Lua::Function> printCSTabError() const;

    // Empties the seven action slots; the flags, intervals, ids and result stay.
    void Dispose();

    Action s1;
    UpdateAction s1_update;
    UpdateAction s1_fixedUpdate;
    UpdateAction s1_lateUpdate;
    Action s1_thread;
    Action s1_final;
    bool s1_event = false;
    AsyncDelegateInvoke s1_async;
    Thread thread;
    Source asyncSource;
    Lua::Table luaTab;
    float s1_updateInterval = 0;
    float s1_lateUpdateInterval = 0;
    float s1_fixedUpdateInterval = 0;
    bool IsReuse = false;
    uint32_t timerId = 0;
    uint32_t lateTimerId = 0;
    uint32_t fixedTimerId = 0;
    Value outputObj;
    bool isStoped = true;

private:
    static Orvel::Task<void> RunAsync(std::shared_ptr<CSTab> self, AsyncDelegateInvoke body,
                                      Source source);

    void executeAction(const Action& action);
    void executeUpdateAction(const UpdateAction& action, float step);
    void executeAsync();
    void FinishAsync(const Source& source);
    void RegisterTimers();
    void RemoveTimers();
    void StartThread();
    void ThreadWork(const Action& body);
    // Ends what a run still holds when it is started again before it ended.
    void AbandonRun();
    void CallBack(const Lua::Table& table);
    bool HasUpdateSlot() const { return s1_update || s1_lateUpdate || s1_fixedUpdate; }
    bool KeepsRunning() const { return HasUpdateSlot() || s1_async || s1_event; }

    // Which run the later start steps belong to: a slot may end the run and a
    // script callback start the next one before _OnLuaStart gets back.
    uint64_t run_ = 0;
};

template <>
struct Lua::Stack<CSTab::Value> {
    static void Push(lua_State* L, const CSTab::Value& v) { v.Push(L); }
    static Fail Get(lua_State* L, int index, CSTab::Value& out) {
        out = CSTab::Value(Lua::Value::FromStack(L, index));
        return Fail::None;
    }
    static int Match(lua_State*, int) { return 1; }
    static const char* Name(lua_State*) { return "value"; }
};

#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "core/EventBinding.h"
#include "engine/Event.h"

namespace Utils {

// A script function hooked to one engine event by a toolbox member: the event
// holds the listener, the listener holds the function, and the script gets
// the listener back to remove exactly that one later. The function is called
// with the event's arguments (converted for the scripts) and its results are
// ignored; a script error while the event fires is the event's to report, and
// the listener stays. The listener is dropped with the function's environment.
template <class... Args>
class ScriptEventListener {
public:
    explicit ScriptEventListener(Lua::ListenerFunction function) : function_(std::move(function)) {}

    void operator()(Args... args) const {
        function_.function.Call(Lua::detail::ScriptArgument(args)...);
    }
    bool Alive() const { return function_.env->alive; }

    // Registers the listener on the event as a run-time listener.
    static void Attach(Orvel::Event<Args...>& event,
                       const std::shared_ptr<ScriptEventListener>& listener) {
        event.Add(Call{listener}, [weak = std::weak_ptr(listener)] {
            const auto held = weak.lock();
            return held && held->Alive();
        });
    }
    // Takes that listener off the event; false when it is not on it.
    static bool Detach(Orvel::Event<Args...>& event, const ScriptEventListener* listener) {
        return event.RemoveFirstListener([listener](const std::function<void(Args...)>& f) {
            const Call* call = f.template target<Call>();
            return call && call->listener.get() == listener;
        });
    }

private:
    // What the event stores: a share of the listener.
    struct Call {
        std::shared_ptr<ScriptEventListener> listener;
        void operator()(Args... args) const { (*listener)(args...); }
    };

    Lua::ListenerFunction function_;
};

}  // namespace Utils

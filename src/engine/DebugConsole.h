#pragma once
// The in-game debug console: a list of named actions a developer can run.
// The registry of actions is process-wide and works whether or not a console
// component exists or is enabled; the component is what shows it. Main
// thread only; Engine::Reset empties the registry.
//
//     DebugConsole::RegisterAction("Reload", [this] { Reload(); }, this);
//     DebugConsole::RunAction("Reload");
//     DebugConsole::UnregisterActionsOf(this);
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"

namespace Orvel {

class DebugConsole final : public Behaviour {
public:
    // The console names its object so that it can be found again; the object
    // survives scene loads.
    static constexpr const char* kObjectName = "DebugConsole";

    using Action = std::function<void()>;

    // Adds an action, bound to a target object or to none. A name registered
    // again keeps its place in the list and takes the new action and target,
    // as a console lists every name once. An action whose target has been
    // destroyed is dropped: running it would reach into a dead object.
    // Throws std::invalid_argument for an empty name or action.
    static void RegisterAction(const std::string& name, Action action,
                               const Object* target = nullptr);
    // Removes every action bound to the target; null removes none.
    static void UnregisterActionsOf(const Object* target);
    // The names the console lists, in registration order.
    static std::vector<std::string> ActionNames();
    // Runs the named action; false when there is none. An exception from the
    // action reaches the caller.
    static bool RunAction(std::string_view name);

    // Empties the registry and forgets the console (Engine::Reset).
    static void Reset();

private:
    // The first console lives on; one added while it does removes itself.
    void Awake() override;
};

}  // namespace Orvel

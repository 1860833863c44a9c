/*
 * Keeps a process-wide list of named callbacks and one console component that survives scene
 * loads. Registering, listing, running and unregistering all go through LiveActions, which first
 * drops entries whose target has been destroyed. The list and the console reference share one
 * state object, which Reset replaces as a whole.
 */
#include "engine/DebugConsole.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace Orvel {

namespace {

struct NamedAction {
    std::string name;
    DebugConsole::Action action;
    Ref<const Object> target;
    // Tells an action registered without a target from one whose target has died; target alone is
    // null in both cases.
    bool bound = false;

    bool TargetGone() const { return bound && target.IsNull(); }
};

struct ConsoleState {
    std::vector<NamedAction> actions;
    Ref<DebugConsole> console;
};

// Built on first use, so it is ready however early an action is registered.
ConsoleState& State() {
    static ConsoleState state;
    return state;
}

// The purge may shift entries, so references or pointers from an earlier call must not be kept
// across this one.
std::vector<NamedAction>& LiveActions() {
    auto& actions = State().actions;
    std::erase_if(actions, [](const NamedAction& a) { return a.TargetGone(); });
    return actions;
}

NamedAction* FindAction(std::string_view name) {
    auto& actions = LiveActions();
    auto it = std::find_if(actions.begin(), actions.end(),
                           [name](const NamedAction& a) { return a.name == name; });
    return it == actions.end() ? nullptr : &*it;
}

}  // namespace

void DebugConsole::RegisterAction(const std::string& name, Action action, const Object* target) {
    if (name.empty()) throw std::invalid_argument("DebugConsole: an action needs a name");
    if (!action)
        throw std::invalid_argument("DebugConsole: the action '" + name + "' has nothing to run");
    NamedAction entry{name, std::move(action), Ref<const Object>(target), target != nullptr};
    if (NamedAction* existing = FindAction(name)) {
        *existing = std::move(entry);
        return;
    }
    State().actions.push_back(std::move(entry));
}

void DebugConsole::UnregisterActionsOf(const Object* target) {
    auto& actions = LiveActions();
    // Unbound actions have a null target too, so comparing against null would remove them all.
    if (!target) return;
    std::erase_if(actions, [target](const NamedAction& a) { return a.target.Get() == target; });
}

std::vector<std::string> DebugConsole::ActionNames() {
    std::vector<std::string> names;
    for (const NamedAction& a : LiveActions()) names.push_back(a.name);
    return names;
}

bool DebugConsole::RunAction(std::string_view name) {
    // Valid only until the list changes, so it must not be used after the action has run.
    const NamedAction* found = FindAction(name);
    if (!found) return false;
    // A copy: the action may register or unregister actions while it runs.
    const Action action = found->action;
    action();
    return true;
}

// Does not destroy the component; the next console to wake takes the free place.
void DebugConsole::Reset() {
    State() = ConsoleState{};
}

void DebugConsole::Awake() {
    ConsoleState& state = State();
    if (state.console && state.console.Get() != this) {
        // The boot scene comes back at every restart with its installer; the
        // console that already lives keeps its actions and its switch. Only
        // the component goes: its object belongs to the scene that made it.
        Object::DestroyImmediate(this);
        // This component is destroyed by now, so nothing below may touch it.
        return;
    }
    state.console = this;
    gameObject()->SetName(kObjectName);
    SceneManager::DontDestroyOnLoad(gameObject());
}

}  // namespace Orvel

#pragma once
// How the store and ad managers end their tasks: outputs are tables of the
// current script environment, and a task whose run has ended takes nothing
// more.
#include <memory>
#include <optional>
#include <utility>

#include "core/HostState.h"
#include "core/tasks/CSTab.h"
#include "native/LuaEnv.h"

namespace StoreTasks {

// A new table of the current environment; none without one.
inline std::optional<Lua::Table> NewTable() {
    Lua::Env* env = HostState::CurrentEnv;
    if (!env || env->IsDisposed()) return std::nullopt;
    return env->NewTable();
}

// A task that stays running after its start action, with that action.
inline std::shared_ptr<CSTab> EventTask(CSTab::Action start) {
    auto tab = std::make_shared<CSTab>();
    tab->s1_event = true;
    tab->s1 = std::move(start);
    return tab;
}

// Ends a running task with the output; a stopped one is left alone.
inline void Finish(CSTab& task, CSTab::Value output) {
    if (task.isStoped) return;
    task.output(std::move(output));
    task.stop();
}

inline void Finish(CSTab& task, const std::optional<Lua::Table>& output) {
    Finish(task, output ? CSTab::Value(*output) : CSTab::Value());
}

}  // namespace StoreTasks

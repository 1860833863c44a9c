#include "files/update/StepRunner.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/tasks/CSTab.h"

namespace {

// {0} and {1} replaced in one pass, so a message holding "{1}" stays as it is.
std::string Format(std::string_view format, const std::string& first, const std::string& second) {
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.substr(i, 3) == "{0}") {
            text += first;
            i += 2;
        } else if (format.substr(i, 3) == "{1}") {
            text += second;
            i += 2;
        } else {
            text += format[i];
        }
    }
    return text;
}

// The result table the scripts receive, made first so that a dead script
// environment fails the task before the step touches anything.
Orvel::Task<void> TabBody(std::shared_ptr<CSTab> task, StepRunner::TableMaker makeTable,
                          StepRunner::Step run) {
    const Lua::Table table = makeTable();
    auto step = run(*task);
    const UpdateStepResult result = co_await step;
    table.Set("result", result.result);
    if (result.error) table.Set("error", result.error);
    task->output(Lua::Value(table));
}

}  // namespace

Orvel::Task<UpdateStepResult> StepRunner::Run(LogLine log, Texts texts, Body body) {
    UpdateStepResult result;
    std::optional<std::string> other;
    try {
        auto step = body();
        co_await step;
        result.result = true;
    } catch (const UpdateException& e) {
        result.error = std::make_shared<UpdateException>(e);
    } catch (const std::system_error& e) {
        if (IsDiskFull(e.code()))
            result.error = std::make_shared<UpdateException>(
                UpdateExceptionCode::DiskSpaceNotEnough, FullDescription(e));
        else
            other = e.what();
    } catch (const std::exception& e) {
        other = e.what();
    }
    if (result.error) {
        log(Format(texts.format, UpdateExceptionCodeName(result.error->errorCode),
                   result.error->what()));
    } else if (other) {
        result.error = std::make_shared<UpdateException>(UpdateExceptionCode::Other, *other);
        log(std::string(texts.plain) + *other);
    }
    co_return result;
}

UpdateStepResult StepRunner::RunToEnd(Orvel::Task<UpdateStepResult> task) {
    // Every piece of a host form runs inline, so the task has ended by now.
    return task.GetResult();
}

// A task must know where its tables go: the bindings give every task the
// environment its scripts called from.
StepRunner::TableMaker StepRunner::OrNoEnvironment(TableMaker makeTable) {
    if (makeTable) return makeTable;
    return []() -> Lua::Table {
        throw std::logic_error("no script environment to make the step's result table in");
    };
}

std::shared_ptr<CSTab> StepRunner::Tab(TableMaker makeTable, Step step) {
    auto tab = std::make_shared<CSTab>();
    // The token goes unused: a task cancelled by the scripts runs its step to
    // the end, and only the call back is dropped.
    tab->s1_async = [makeTable = std::move(makeTable), run = std::move(step)](
                        CSTab& task, Orvel::CancellationToken) {
        return TabBody(task.shared_from_this(), makeTable, run);
    };
    return tab;
}

// Progress as the scripts see it: one table, sent again with new values. A
// task the scripts cancelled has no one to tell; its step goes on quietly.
StepRunner::Progress StepRunner::ProgressTo(CSTab& task, TableMaker makeTable) {
    auto table = std::make_shared<std::optional<Lua::Table>>();
    return [&task, makeTable = std::move(makeTable), table](int32_t total, int32_t cur) {
        if (task.isStoped) return;
        if (!*table) *table = makeTable();
        (*table)->Set("total", total);
        (*table)->Set("cur", cur);
        task.upwardNotify(Lua::Value(**table));
    };
}

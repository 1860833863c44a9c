#pragma once
// Running a patch step, whatever the step: the body every step shares (its
// failure becomes the result's error, logged with the step's texts), the
// unstarted CSTab that carries a step for the scripts and hands them its
// result table, and the progress tables a step reports through that task.
// The steps themselves are GameUpdateMgr's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Task.h"
#include "files/update/UpdateException.h"
#include "native/LuaRef.h"

class CSTab;

// What a step hands back: the result table's two members.
struct UpdateStepResult {
    bool result = false;
    // Only when result is false.
    std::shared_ptr<UpdateException> error;
};

class StepRunner {
public:
    StepRunner() = delete;

    using LogLine = std::function<void(const std::string&)>;
    using Body = std::function<Orvel::Task<void>()>;
    // Makes an empty table in the script environment the result goes to.
    using TableMaker = std::function<Lua::Table()>;
    using Step = std::function<Orvel::Task<UpdateStepResult>(CSTab&)>;
    using Progress = std::function<void(int32_t total, int32_t cur)>;

    // The two texts a step logs its failure with: the format for an
    // UpdateException ({0} its code's name, {1} its message), the prefix for
    // any other failure.
    struct Texts {
        std::string_view format;
        std::string_view plain;
    };

    // Runs the body; a full disk becomes DiskSpaceNotEnough, any other
    // failure that is not an UpdateException becomes Other.
    static Orvel::Task<UpdateStepResult> Run(LogLine log, Texts texts, Body body);
    // The result of a step whose every piece ran inline (the host forms).
    static UpdateStepResult RunToEnd(Orvel::Task<UpdateStepResult> task);

    // makeTable, or one that fails the task before its step touches anything
    // when the caller gave no script environment.
    static TableMaker OrNoEnvironment(TableMaker makeTable);
    // An unstarted task running step; its output is the result table
    // {result = bool, error = UpdateException (only when result is false)}.
    static std::shared_ptr<CSTab> Tab(TableMaker makeTable, Step step);
    // {total, cur} tables through the task's upwardNotify.
    static Progress ProgressTo(CSTab& task, TableMaker makeTable);
};

#pragma once
// A script task class whose four callbacks append "kind name [value]" lines
// to the global `calls`; `NewTask(name)` makes one to hand to a CSTab.
namespace TestScripts {

constexpr const char* kTaskRecorder = R"(
calls = {}
local function record(kind, task, value)
    local line = kind .. " " .. task.name
    if value ~= nil then line = line .. " " .. tostring(value) end
    calls[#calls + 1] = line
end
TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn(result) record("return", self, result) end
function TaskClass:onCSStop() record("stop", self) end
function TaskClass:onCSNotify(value) record("notify", self, value) end
function TaskClass:printCSTabError(text) record("error", self, text) end
function NewTask(name) return setmetatable({ name = name }, TaskClass) end
)";

}  // namespace TestScripts

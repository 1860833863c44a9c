-- The demo's story runs as coroutines that wait for host tasks and for
-- frames; HostCallLuaUpdate resumes them once per frame. A task's callbacks
-- only note its end, so no story code runs inside a host callback.
local log = require "demo.log"

local flow = {}
local waiting = {} -- coroutines waiting for the next frame
local running = 0 -- host tasks started and not ended yet

-- One class for every host task: the host looks each of the four callbacks
-- up once for all tasks, so each task table carries what is its own.
local Task = {}
Task.__index = Task

function Task:finish(ok, result)
    if self.done then return end
    self.done, self.ok, self.result = true, ok, result
    running = running - 1
end

function Task:onCSReturn(result) self:finish(true, result) end
function Task:onCSStop() self:finish(false, nil) end
function Task:onCSNotify(value) if self.notify then self.notify(value) end end
function Task:printCSTabError(text) log.error(self.name .. ": " .. tostring(text)) end

-- A story that fails ends the game with a failing exit status: there is
-- nobody to tell but the log and whoever started the host.
local function resume(co)
    local ok, failure = coroutine.resume(co)
    if ok then return end
    log.error(debug.traceback(co, failure))
    Host.Orvel.Application.Quit(1)
end

function flow.start(story)
    resume(coroutine.create(story))
end

function flow.nextFrame()
    waiting[#waiting + 1] = coroutine.running()
    coroutine.yield()
end

function flow.waitUntil(ready)
    while not ready() do flow.nextFrame() end
end

-- Starts a host task (a CSTab) and waits for its end: true and its output
-- when it returned one, false when it stopped without.
function flow.await(name, tab, notify)
    local task = setmetatable({ name = name, notify = notify }, Task)
    running = running + 1
    tab:_OnLuaStart(task)
    flow.waitUntil(function() return task.done end)
    return task.ok, task.result
end

-- Waits for a host operation of the awaitable kind (Host.Orvel.Task) and
-- raises its failure.
function flow.awaitOperation(operation)
    running = running + 1
    flow.waitUntil(function() return operation.IsCompleted end)
    running = running - 1
    operation:GetResult()
end

-- Whether a host task is still out: the restart waits for the last one.
function flow.busy()
    return running > 0
end

function flow.update()
    local ready = waiting
    waiting = {}
    for _, co in ipairs(ready) do resume(co) end
end

return flow

-- The host's smaller services: a timer and a task, numbered messages, a
-- platform SDK call that needs no login and the sign-in.
local flow = require "demo.flow"
local log = require "demo.log"

local services = {}

local kBackKey = 29
local messages = {}

-- Every numbered message the host sends lands here.
function services.onMessage(id, data)
    messages[#messages + 1] = id
    if id == kBackKey then
        log.step("messages", "message %d: the back key", id)
    elseif id == 10 then
        log.step("messages", "message %d: pause = %s", id, tostring(data and data.pause))
    else
        log.step("messages", "message %d", id)
    end
end

function services.timer()
    local ticks = 0
    local timer = Host.CSTab()
    timer.s1_updateInterval = 0.25
    timer.s1_update = function(tab)
        ticks = ticks + 1
        log.step("timer", "tick %d", ticks)
        if ticks == 3 then
            tab:output(ticks)
            tab:stop()
        end
    end
    local ok, count = flow.await("timer", timer)
    if not ok then error("the timer stopped early") end
    log.step("timer", "done after %d ticks of 0.25 s", count)
end

function services.task()
    local job = Host.CSTab()
    job.s1 = function(tab)
        local sum = 0
        for i = 1, 10 do sum = sum + i end
        tab:output(sum)
    end
    local ok, sum = flow.await("task", job)
    if not ok then error("the task gave no result") end
    log.step("task", "a task returned %d through onCSReturn", sum)
end

function services.messages()
    local before = #messages
    Host.gameFlowObject.Instance:OnEscKeyDown("")
    if #messages == before then error("the back key sent no message") end
end

function services.sdk()
    -- The SDK counts free space in MiB.
    local space = Host.Zendri.SDK.ZendriTool.GetAvailableDiskSpace()
    log.step("sdk", "free disk space from the SDK, no login needed: %d MiB", space)
end

-- Frames the sign-in waits for the platform's answer. Only answers given to
-- the host (gamehost --sdk-answers) make the simulated platform answer at all;
-- without them the story goes on signed out.
local kSignInFrames = 120

-- Signs in through the account module: the platform answers later, to the
-- account listener, with the account it signed in.
function services.signIn()
    local account = Host.Zendri.SDK.ZendriAccount
    local answer
    local listener = {}
    function listener:OnAccountCallbackLogin(userId, deviceId)
        answer = { userId = userId, deviceId = deviceId }
    end
    function listener:OnAccountCallbackLoginFail(code, message)
        answer = { failure = tostring(code) .. " " .. tostring(message) }
    end
    function listener:OnAccountCallbackLoginCanceled() answer = { failure = "cancelled" } end
    account.registerAccountListener(listener)
    account.login()
    local frames = 0
    flow.waitUntil(function()
        frames = frames + 1
        return answer or frames > kSignInFrames
    end)
    if not answer then
        log.step("account", "no answer to the sign-in after %d frames; going on signed out",
            kSignInFrames)
        return
    end
    if answer.failure then error("the sign-in failed: " .. answer.failure) end
    local info = account.GetUserInfo()
    local name = info and info.nickName or "no name"
    log.step("account", "signed in as user %s (%s) on device %s", answer.userId, name,
        answer.deviceId)
end

return services

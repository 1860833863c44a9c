-- What every version of the demo sets up first: the globals the host calls
-- and the version line.
local flow = require "demo.flow"
local log = require "demo.log"
local services = require "demo.services"

local game = {}

function game.start(story)
    function HostCallLuaUpdate() flow.update() end
    function HostCallLuaLateUpdate() end
    function HostCallLuaMsgFunc(id) services.onMessage(id) end
    function HostCallLuaMsgExistDataFunc(id, data) services.onMessage(id, data) end
    -- A restart waits until the last host task of this run has ended.
    function isGameFlowRunning() return flow.busy() end

    local updates = Host.GameUpdateMgr.Instance
    log.step("start", "package version %s, running version %s", updates:GetCurAppVersion(),
        updates:GetCurActiveVersion())
    flow.start(function()
        -- The story starts once the environment's start has ended.
        flow.nextFrame()
        story()
    end)
end

return game

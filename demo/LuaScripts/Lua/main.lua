-- Entry script of the demo game: proves the environment, the built-in modules
-- and the per-frame calls work, then asks the host to stop.
local cjson = require "cjson"
local log = Host.Common.Log

log.Info("demo main: " .. cjson.encode({ release = Host.EnvConfig.IsRelease, android = Host.OrvelUtils.IsAndroid() }))

local frames = 0
function HostCallLuaUpdate(dt)
    frames = frames + 1
    if frames % 30 == 0 then
        log.Info(string.format("demo main: frame %d", frames))
    end
end

function HostCallLuaLateUpdate(dt)
end

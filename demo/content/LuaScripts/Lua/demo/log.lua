-- One line per step, "demo: <topic>: <what happened>", so that a reader of
-- the host's output can follow the game at work.
local log = {}

function log.step(topic, format, ...)
    Host.Common.Log.Info("demo: " .. topic .. ": " .. string.format(format, ...))
end

function log.error(text)
    Host.Common.Log.Error("demo: error: " .. tostring(text))
end

return log

-- The demo game, version 2, as the patch of version 1 brings it: it shows
-- what the patch changed and ends the game.
local flow = require "demo.flow"
local game = require "demo.game"
local log = require "demo.log"
local tables = require "demo.tables"

game.start(function()
    log.step("version", "2 (patched)")
    log.step("tables", "start_gold = %d after the patch (version 1 had 100)",
        tables.setting("start_gold"))
    -- The boot routine reports its last stage once the launch scene runs;
    -- a few frames let it before the game ends.
    for _ = 1, 10 do flow.nextFrame() end
    log.step("end", "the story is over")
    Host.Orvel.Application.Quit()
end)

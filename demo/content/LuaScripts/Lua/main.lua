-- The demo game, version 1: shows the host's services one step at a time,
-- then patches itself to the version its package ships and restarts.
local assets = require "demo.assets"
local game = require "demo.game"
local log = require "demo.log"
local patch = require "demo.patch"
local services = require "demo.services"
local tables = require "demo.tables"

game.start(function()
    log.step("version", "1")
    tables.show()
    assets.show()
    services.timer()
    services.task()
    services.messages()
    services.sdk()
    services.signIn()
    patch.apply(require "patch_offer")
    log.step("restart", "back to the boot scene for the patched version")
    Host.gameFlowObject.Instance:GotoUpdateScene()
end)

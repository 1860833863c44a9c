-- Engine assets by address, through ResMgr's tasks.
local flow = require "demo.flow"
local log = require "demo.log"

local assets = {}

local Res = Host.ResMgr.Instance
local Addressables = Host.Orvel.AddressableAssets.Addressables
local Succeeded = Host.Orvel.AddressableAssets.AsyncOperationStatus.Succeeded

local kText = "Assets/Demo/welcome.txt"
local kTemplate = "Assets/Demo/Banner.prefab.json"

local function load(what, address, tab)
    local ok, handle = flow.await(what, tab)
    if not ok or handle.Status ~= Succeeded then error("could not load " .. address) end
    return handle
end

function assets.show()
    local text = load("text", kText, Res:LoadAssetAsync(kText))
    log.step("assets", "loaded the text asset %s (%s)", kText,
        text.Result ~= nil and "it has a result" or "empty")
    Addressables.Release(text)
    log.step("assets", "released %s", kText)

    local banner = load("instance", kTemplate, Res:InstantiateAsync(kTemplate, nil))
    log.step("assets", "instantiated the template %s into the scene", kTemplate)
    Addressables.Release(banner)
    log.step("assets", "released the instance of %s", kTemplate)
end

return assets

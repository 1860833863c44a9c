-- The game's configuration tables, read through "luaconfig".
local cfg = require "luaconfig"
local log = require "demo.log"

local tables = {}

local function open(name)
    local handle = cfg.get_table(name, "Config/" .. name .. ".bytes")
    if not handle then error("the table " .. name .. " is missing") end
    return handle
end

function tables.setting(key)
    local settings = open("settings")
    local row = settings:GetKey_String(key)
    if not row then error("no setting " .. key) end
    return settings:GetRow({}, row)[2]
end

function tables.show()
    local units = open("units")
    local rows, names = {}, {}
    for r = 1, units:RowCount() do
        local unit = units:GetRow(rows, r)
        names[#names + 1] = string.format("%s (attack %d)", unit[2], unit[3])
    end
    log.step("tables", "units has %d rows: %s", units:RowCount(), table.concat(names, ", "))
    local knight = units:GetKey_Int(102)
    log.step("tables", "unit 102 is row %d, %s", knight, units:GetRow(rows, knight)[2])
    local archers = units:GetIndex("by_kind", 1)
    log.step("tables", "index by_kind finds %d units of kind 1", #archers)
    log.step("tables", "settings: start_gold = %d, max_marches = %d",
        tables.setting("start_gold"), tables.setting("max_marches"))
end

return tables

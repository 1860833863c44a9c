#pragma once
// A bridge test with a script environment the host's messages and tasks reach,
// as in the game: every message is written to `received` as text ("7:{...}",
// host objects as their keys and values), every task callback to `calls`.
#include <string>
#include <vector>

#include "core/HostState.h"
#include "sdk/ScriptBridgeFixture.h"

constexpr const char* kMessageReceivers = R"(
received, calls = {}, {}
function dump(v)
    if type(v) == 'userdata' and v.ContainsKey then
        return 'host' .. dump({ n = v.Count, value = v:Get('value'), nested = v:Get('nested') })
    end
    if type(v) ~= 'table' then return tostring(v) end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
    return '{' .. table.concat(parts, ',') .. '}'
end
function HostCallLuaMsgFunc(id) received[#received + 1] = tostring(id) end
function HostCallLuaMsgExistDataFunc(id, t) received[#received + 1] = id .. ':' .. dump(t) end
TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn(result) calls[#calls + 1] = 'return ' .. dump(result) end
function TaskClass:onCSStop() calls[#calls + 1] = 'stop' end
function NewTask() return setmetatable({}, TaskClass) end
)";

class AccountScriptTest : public ScriptBridgeTest {
protected:
    AccountScriptTest() : ScriptBridgeTest(kMessageReceivers) {}

    void SetUp() override {
        ScriptBridgeTest::SetUp();
        HostState::CurrentEnv = &env_;
    }
    void TearDown() override {
        HostState::CurrentEnv = nullptr;
        ScriptBridgeTest::TearDown();
    }

    std::vector<std::string> Received() {
        return env_.GetGlobal<std::vector<std::string>>("received");
    }
};

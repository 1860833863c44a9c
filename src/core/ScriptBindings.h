#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the core foundations: Common.Log, GameLogToFile,
// EnvConfig, OrvelUtils and gameFlowObject.AppIsQuit, all under Host.
void RegisterCoreBindings(Lua::Env& env);

// HostSendMsgToLua.Instance with sendMsg and SendMsgWithLuaTable.
void RegisterMessageBindings(Lua::Env& env);

#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the core foundations: Common.Log, GameLogToFile,
// EnvConfig, OrvelUtils and Orvel.Application, all under Host; the message
// bus, the engine objects and the task classes.
void RegisterCoreBindings(Lua::Env& env);

// HostSendMsgToLua.Instance with sendMsg and SendMsgWithLuaTable.
void RegisterMessageBindings(Lua::Env& env);

// The engine's classes under Host.Orvel: Object, GameObject, Component,
// Transform, Camera and Sprite, with the members the scripts reach them by,
// and the AnimationCurve scripts make.
void RegisterEngineObjectBindings(Lua::Env& env);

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

// Names Orvel.Object and Orvel.Component without members, for a library
// whose classes derive from them and must bind on its own as well as after
// the core (binding a class again under the same name and base adds nothing).
void DeclareEngineBaseClasses(Lua::Env& env);

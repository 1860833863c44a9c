#pragma once
namespace Lua {
class Env;
}

// The chat component as the scripts reach it (Host.IMCallBack).
void RegisterIMCallBackBindings(Lua::Env& env);

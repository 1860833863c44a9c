#pragma once

namespace Lua {
class Env;
}

// The chat module for the scripts: Host.Zendri.SDK.IM.ZendriIM.
void RegisterChatModuleBindings(Lua::Env& env);

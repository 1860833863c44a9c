#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the toolbox: Host.Framework.StringUtils, the scroll
// rectangle listener adapters of Host.Utils and, from core/actions, the action
// library (Host.TabAction, Host.ValueSetter).
void RegisterToolboxBindings(Lua::Env& env);

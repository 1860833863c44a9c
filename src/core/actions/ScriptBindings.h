#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the action library: Host.TabAction with its
// curves, GetCurveFunc, Tween and Curve, Host.TabAction.CurveType, and
// Host.ValueSetter, the host callbacks a tween can drive.
void RegisterActionBindings(Lua::Env& env);

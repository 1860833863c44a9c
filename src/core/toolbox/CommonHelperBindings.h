#pragma once

namespace Lua {
class Env;
}

// Host.CommonHelper with every member, and Host.Orvel.VertexHelper (made by
// scripts, Host.Orvel.VertexHelper(), for CommonHelper.AddVert).
void BindCommonHelper(Lua::Env& env);

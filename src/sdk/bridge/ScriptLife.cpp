#include "sdk/bridge/ScriptLife.h"

#include "native/LuaEnv.h"
#include "native/LuaEnvCore.h"

namespace Zendri::SDK {

ScriptLife::ScriptLife(const Lua::Env& env) : env_(env.Core().weak_from_this()), bound_(true) {}

ScriptLife::ScriptLife(lua_State* L)
    : env_(Lua::detail::EnvCore::From(L).weak_from_this()), bound_(true) {}

bool ScriptLife::Ended() const {
    if (!bound_) return false;
    const auto env = env_.lock();
    return !env || !env->alive;
}

}  // namespace Zendri::SDK

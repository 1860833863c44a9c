/*
 * Binds a callback to an environment, an engine object or a shared owner, and answers through
 * Ended whether that is gone. The environment and the owner are held weakly, so a waiting callback
 * does not keep them alive.
 */
#include "sdk/bridge/ScriptLife.h"

#include <utility>

#include "engine/Object.h"
#include "native/LuaEnv.h"
#include "native/LuaEnvCore.h"

namespace Zendri::SDK {

ScriptLife::ScriptLife(const Lua::Env& env) : env_(env.Core().weak_from_this()), kind_(Kind::Env) {}

ScriptLife::ScriptLife(lua_State* L)
    : env_(Lua::detail::EnvCore::From(L).weak_from_this()), kind_(Kind::Env) {}

ScriptLife::ScriptLife(const Orvel::Object& object) : object_(object.life()), kind_(Kind::Object) {}

ScriptLife::ScriptLife(std::weak_ptr<const void> owner)
    : owner_(std::move(owner)), kind_(Kind::Shared) {}

bool ScriptLife::Ended() const {
    switch (kind_) {
        case Kind::None:
            return false;
        case Kind::Env: {
            // A core that still exists but is no longer alive counts as ended too.
            const auto env = env_.lock();
            return !env || !env->alive;
        }
        case Kind::Object:
            // A missing life record counts as ended, unlike an unbound ScriptLife.
            return !object_ || !object_->alive.load(std::memory_order_relaxed);
        case Kind::Shared:
            return owner_.expired();
    }
    return false;
}

}  // namespace Zendri::SDK

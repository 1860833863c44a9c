#pragma once
// How long a callback that reaches into the scripts may run: as long as the
// script environment it was registered from. The SDK's registries live for
// the process, the environment only until the next restart, so a callback
// that holds script functions or tasks carries the environment's life and is
// dropped unrun once that environment is disposed; a late answer then never
// touches a closed state. A default ScriptLife belongs to no environment and
// never ends. Main thread only.
#include <memory>

#include <lua.hpp>

namespace Lua {
class Env;
namespace detail {
class EnvCore;
}
}  // namespace Lua

namespace Zendri::SDK {

class ScriptLife {
public:
    ScriptLife() = default;
    explicit ScriptLife(const Lua::Env& env);
    // The environment of a state (or a thread of it), as a bound function
    // sees it.
    explicit ScriptLife(lua_State* L);

    bool IsBound() const { return bound_; }
    // True once the environment it was bound to has been disposed.
    bool Ended() const;

private:
    std::weak_ptr<Lua::detail::EnvCore> env_;
    bool bound_ = false;
};

}  // namespace Zendri::SDK

#pragma once
// How long a callback that reaches into the scripts, or into a host object,
// may run: as long as what it serves. The SDK's registries live for the
// process, the script environment only until the next restart and a listener
// object only as long as its owner keeps it, so a callback carries the life of
// what it reaches into and is dropped unrun once that is gone; a late answer
// then never touches a closed state or a destroyed object. A default
// ScriptLife belongs to nothing and never ends. Main thread only.
#include <memory>

#include <lua.hpp>

namespace Lua {
class Env;
namespace detail {
class EnvCore;
}
}  // namespace Lua

namespace Orvel {
class Object;
struct ObjectLife;
}  // namespace Orvel

namespace Zendri::SDK {

class ScriptLife {
public:
    ScriptLife() = default;
    explicit ScriptLife(const Lua::Env& env);
    // The environment of a state (or a thread of it), as a bound function
    // sees it.
    explicit ScriptLife(lua_State* L);
    // An engine object's: ends once the object is destroyed.
    explicit ScriptLife(const Orvel::Object& object);
    // A shared object's: ends once its last share is released.
    explicit ScriptLife(std::weak_ptr<const void> owner);

    bool IsBound() const { return kind_ != Kind::None; }
    // True once what it was bound to is gone.
    bool Ended() const;

private:
    enum class Kind { None, Env, Object, Shared };

    std::weak_ptr<Lua::detail::EnvCore> env_;
    std::shared_ptr<const Orvel::ObjectLife> object_;
    std::weak_ptr<const void> owner_;
    Kind kind_ = Kind::None;
};

}  // namespace Zendri::SDK

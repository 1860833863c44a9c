#pragma once
// Reads the numbers of a script array slot by slot, raw and without copying:
// the table stays on the stack while the reader lives, so a read costs one
// lua_rawgeti. For the host's passes over tables the scripts keep writing
// (the world map's command tables). Main thread only; a reader is scoped to
// one pass and must not outlive it.
#include <memory>

#include <lua.hpp>

#include "native/LuaRef.h"

namespace Lua {

class ArraySlots {
public:
    // A table whose environment is gone gives a reader that finds nothing.
    explicit ArraySlots(const Table& table);
    ~ArraySlots();
    ArraySlots(const ArraySlots&) = delete;
    ArraySlots& operator=(const ArraySlots&) = delete;

    // t[index] as a number; false when the slot holds none (integers convert,
    // strings do not) or the environment was disposed meanwhile.
    bool Number(lua_Integer index, double& out) const {
        if (!core_->alive) return false;
        const bool isNumber = lua_rawgeti(L_, top_, index) == LUA_TNUMBER;
        if (isNumber) out = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        return isNumber;
    }
    bool Alive() const { return core_->alive; }

private:
    std::shared_ptr<detail::EnvCore> core_;
    lua_State* L_ = nullptr;
    int top_ = 0;  // where the table sits
};

}  // namespace Lua

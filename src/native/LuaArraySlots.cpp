#include "native/LuaArraySlots.h"

namespace Lua {

ArraySlots::ArraySlots(const Table& table) : core_(table.core_) {
    // A pass may start after a restart disposed the environment: it then
    // finds no numbers rather than failing.
    if (core_ && !core_->alive) return;
    L_ = table.State();
    if (!lua_checkstack(L_, 2)) throw Error("no stack room for a table pass", "");
    table.Push(L_);
    top_ = lua_gettop(L_);
}

ArraySlots::~ArraySlots() {
    // A disposed environment has closed its state: nothing left to restore.
    if (core_->alive) lua_settop(L_, top_ - 1);
}

}  // namespace Lua

/*
 * Pushes a parameter value for the scripts, calling itself for each list item and wrapping tables
 * as host objects.
 */
#include "sdk/modules/ParamTableObject.h"

#include <memory>
#include <stdexcept>

#include "native/LuaObject.h"
#include "sdk/core/ParamTableStack.h"

namespace Zendri::SDK::detail {

void PushParamItem(lua_State* L, const ParamValue& value) {
    // The new object owns a copy of the table, so it does not depend on the source value's
    // lifetime.
    if (const ParamTable* table = value.Get<ParamTable>())
        return Lua::Push(L, std::make_shared<ParamTableObject>(*table));
    const ParamList* list = value.Get<ParamList>();
    if (!list) return PushParamValue(L, value);
    // A C++ exception, not a script error: the caller's frames still hold objects.
    if (!lua_checkstack(L, 3)) throw std::runtime_error("stack overflow (parameter list too deep)");
    lua_createtable(L, static_cast<int>(list->size()), 0);
    lua_Integer i = 0;
    for (const ParamValue& item : *list) {
        PushParamItem(L, item);
        // The item is on top and the list below it at -2. The call pops the item, and the first
        // index is 1.
        lua_rawseti(L, -2, ++i);
    }
}

}  // namespace Zendri::SDK::detail

#pragma once
// The SDK's parameter table handed to the scripts as a host object
// (Host.Zendri.SDK.ParamTable): the scripts read it by key rather than get a
// copy of it as a script table.
//
//     local level = data:Get("level")      -- nil for an absent key
//     if data:ContainsKey("extra") then local extra = data:Get("extra") end
//
// A nested table reads as another such object, a list as a script sequence of
// values read the same way, every other value as its script value.
#include <cstddef>
#include <string>
#include <utility>

#include <lua.hpp>

#include "native/LuaStack.h"
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

class ParamTableObject {
public:
    // One value of the table as the scripts read it.
    struct Item {
        ParamValue value;
    };

    explicit ParamTableObject(ParamTable table) : table_(std::move(table)) {}

    const ParamTable& Table() const { return table_; }
    Item Get(const std::string& key) const { return {table_[key]}; }
    bool ContainsKey(const std::string& key) const { return table_.Contains(key); }
    std::size_t Count() const { return table_.size(); }

private:
    ParamTable table_;
};

namespace detail {
void PushParamItem(lua_State* L, const ParamValue& value);
}

}  // namespace Zendri::SDK

template <>
struct Lua::Stack<Zendri::SDK::ParamTableObject::Item> {
    static void Push(lua_State* L, const Zendri::SDK::ParamTableObject::Item& item) {
        Zendri::SDK::detail::PushParamItem(L, item.value);
    }
    // Items only go to the scripts.
    static Fail Get(lua_State*, int, Zendri::SDK::ParamTableObject::Item&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "parameter value"; }
};

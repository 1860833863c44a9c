/*
 * Registers the bound classes of one environment for lookup by key or name, and builds the Lua
 * tables they sit in. classes_ owns each ClassInfo, while byKey_ and the slot cache hold plain
 * pointers to it, so a change to one has to reach the others. The path helpers use raw table
 * access, so no metamethod runs while a path is walked.
 */
#include "native/LuaEnvCore.h"

#include <stdexcept>
#include <string_view>

namespace Lua::detail {

ClassInfo& EnvCore::AddClass(std::unique_ptr<ClassInfo> info) {
    ClassInfo& added = *info;
    // Growth of classes_ moves only the unique_ptrs, so this pointer stays valid; a repeated key
    // now leads to the newer class.
    byKey_[added.key] = &added;
    // A lookup made before this class was bound cached a miss for its key.
    slots_.fill({});
    classes_.push_back(std::move(info));
    return added;
}

ClassInfo* EnvCore::FindClass(ClassKey key) const {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : found->second;
}

ClassInfo* EnvCore::FindClass(const std::string& name) const {
    for (const auto& info : classes_)
        if (info->name == name) return info.get();
    return nullptr;
}

void EnvCore::ClearClasses() {
    slots_.fill({});
    byKey_.clear();
    classes_.clear();
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        std::string segment =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // A trailing dot ends here too: for "A." start becomes 2, the string's size, where substr
        // still gives an empty string.
        if (segment.empty()) throw std::invalid_argument("bad binding path '" + path + "'");
        segments.push_back(std::move(segment));
        if (dot == std::string::npos) return segments;
        start = dot + 1;
    }
}

void PushTablePath(lua_State* L, int root, const std::vector<std::string>& segments, size_t count) {
    lua_pushvalue(L, root);
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = segments[i];
        lua_pushlstring(L, name.data(), name.size());
        const int type = lua_rawget(L, -2);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, name.data(), name.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } else if (type != LUA_TTABLE) {
            // Drops the value and the table it came from, so the stack is as on entry when the
            // exception leaves.
            lua_pop(L, 2);
            throw std::logic_error("binding path step '" + name + "' holds a " +
                                   lua_typename(L, type));
        }
        lua_remove(L, -2);
    }
}

std::string DescribeFunctionAt(lua_State* L, int index) {
    lua_pushvalue(L, index);
    lua_Debug ar{};
    // The ">" makes lua_getinfo pop the copied function, which keeps the stack balanced.
    lua_getinfo(L, ">S", &ar);
    if (ar.what && std::string_view(ar.what) == "C") return "[C]";
    return std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
}

void PushHostTable(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    PushTablePath(L, -1, {"Host"}, 1);
    lua_remove(L, -2);
}

}  // namespace Lua::detail

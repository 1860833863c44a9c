// The "sharearray" module.
//   sharearray.new(n) -> an array of n doubles, all 0 (0 <= n <= 16777216)
//   a[i], a[i] = v    element i, 1-based; an index outside 1..#a raises an error
//   #a                the length
// Host code reaches the elements directly through ToShareArray.
#include "native/ShareArray.h"

#include <memory>
#include <new>

#include "native/NativeLibrary.h"

namespace Native {
namespace {

constexpr const char* kMetatable = "Native.ShareArray";

// The userdata block: this header, then the elements. Lua aligns userdata
// memory for any standard type, and the header keeps the elements aligned.
struct alignas(double) Header {
    std::size_t length;
};

double* Elements(Header* header) {
    return reinterpret_cast<double*>(header + 1);
}

Header* CheckArray(lua_State* L) {
    return static_cast<Header*>(luaL_checkudata(L, 1, kMetatable));
}

// The 0-based slot of the index argument, raising when it is outside.
std::size_t CheckSlot(lua_State* L, const Header* header) {
    int isInteger = 0;
    const lua_Integer index = lua_tointegerx(L, 2, &isInteger);
    if (!isInteger) luaL_argerror(L, 2, "integer index expected");
    if (index < 1 || static_cast<lua_Unsigned>(index) > header->length) {
        luaL_error(L, "sharearray: index %I out of range 1..%I", index,
                   static_cast<lua_Integer>(header->length));
    }
    return static_cast<std::size_t>(index - 1);
}

int New(lua_State* L) {
    int isInteger = 0;
    const lua_Integer length = lua_tointegerx(L, 1, &isInteger);
    if (!isInteger) luaL_argerror(L, 1, "integer length expected");
    if (length < 0 || static_cast<lua_Unsigned>(length) > kShareArrayMaxLength) {
        luaL_argerror(L, 1, "length out of range 0..16777216");
    }
    const auto count = static_cast<std::size_t>(length);
    void* block = lua_newuserdatauv(L, sizeof(Header) + count * sizeof(double), 0);
    Header* header = new (block) Header{count};
    std::uninitialized_fill_n(Elements(header), count, 0.0);
    luaL_setmetatable(L, kMetatable);
    return 1;
}

int Index(lua_State* L) {
    Header* header = CheckArray(L);
    lua_pushnumber(L, Elements(header)[CheckSlot(L, header)]);
    return 1;
}

int NewIndex(lua_State* L) {
    Header* header = CheckArray(L);
    const std::size_t slot = CheckSlot(L, header);
    Elements(header)[slot] = luaL_checknumber(L, 3);
    return 0;
}

int Length(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(CheckArray(L)->length));
    return 1;
}

void PushMetatable(lua_State* L) {
    if (luaL_newmetatable(L, kMetatable) == 0) return;
    static const luaL_Reg metamethods[] = {
        {"__index", Index},
        {"__newindex", NewIndex},
        {"__len", Length},
        {nullptr, nullptr},
    };
    luaL_setfuncs(L, metamethods, 0);
}

}  // namespace

std::optional<std::span<double>> ToShareArray(lua_State* L, int index) {
    auto* header = static_cast<Header*>(luaL_testudata(L, index, kMetatable));
    if (header == nullptr) return std::nullopt;
    return std::span<double>(Elements(header), header->length);
}

int luaopen_sharearray(lua_State* L) {
    PushMetatable(L);
    lua_pop(L, 1);
    static const luaL_Reg functions[] = {
        {"new", New},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Native

// "cjson" and "lpeg" are Debian's C modules, linked statically and built
// against the same interpreter (Lua's C build); their errors are raised
// through lua_error like every other script error. The guards below hold no
// C++ object with a destructor, so they may raise at any point.
//
// Both trust the sizes a script gives them. LPeg narrows a character count or
// a repetition count to int and sizes its pattern tree from it unchecked (a
// count of 2^31 overruns the tree, 2^30 characters take minutes to build);
// lua-cjson narrows its depth limits to int and recurses as deep as the limit
// allows. Thin guards in the modules' own tables turn such values into script
// errors and hand every other call to the library unchanged.
#include "native/NativeLibrary.h"

extern "C" int luaopen_cjson(lua_State* L);
extern "C" int luaopen_lpeg(lua_State* L);

namespace Native {

namespace {

// A number where LPeg wants a pattern stands for that many characters (a
// negative one: not that many); a repetition count copies the pattern.
constexpr lua_Integer kMaxLpegCount = lua_Integer{1} << 20;
// The tree nodes one repetition may build.
constexpr lua_Integer kMaxLpegRepetitionNodes = lua_Integer{1} << 24;
// A tree node takes 8 bytes of a pattern's userdata, so its size in bytes
// over 8 bounds its node count from above.
constexpr lua_Integer kLpegNodeBytes = 8;
constexpr const char* kLpegPatternMetatable = "lpeg-pattern";
// lua-cjson's default limits, which its recursion is known to survive.
constexpr lua_Integer kMaxCjsonDepth = 1000;

bool BeyondCount(lua_Integer n) {
    return n > kMaxLpegCount || n < -kMaxLpegCount;
}

// LPeg reads a number that is no integer (fraction, NaN, out of range) as 0.
void CheckPatternArgument(lua_State* L, int arg) {
    if (lua_type(L, arg) != LUA_TNUMBER) return;
    int isInteger = 0;
    const lua_Integer n = lua_tointegerx(L, arg, &isInteger);
    if (isInteger && BeyondCount(n)) luaL_argerror(L, arg, "character count beyond 2^20");
}

// LPeg's functions keep no upvalues, so the original runs in this very frame.
int CallLpegOriginal(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

template <int... PatternArgs>
int GuardPatterns(lua_State* L) {
    (CheckPatternArgument(L, PatternArgs), ...);
    return CallLpegOriginal(L);
}

lua_Integer PatternNodes(lua_State* L, int arg) {
    return static_cast<lua_Integer>(lua_rawlen(L, arg)) / kLpegNodeBytes;
}

// patt ^ n builds |n| + 1 copies of patt, each a few nodes larger. Upvalue 2
// is the library's lpeg.P, which makes a pattern of anything else at arg 1.
int GuardRepetition(lua_State* L) {
    int isInteger = 0;
    const lua_Integer n = lua_tointegerx(L, 2, &isInteger);
    if (!isInteger) return CallLpegOriginal(L);  // the library refuses it
    if (BeyondCount(n)) luaL_argerror(L, 2, "repetition count beyond 2^20");
    if (!luaL_testudata(L, 1, kLpegPatternMetatable)) {
        CheckPatternArgument(L, 1);
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        lua_replace(L, 1);
    }
    const lua_Integer copies = (n < 0 ? -n : n) + 1;
    if (copies * (PatternNodes(L, 1) + 3) > kMaxLpegRepetitionNodes)
        luaL_error(L, "pattern repetition too large (beyond 2^24 tree nodes)");
    return CallLpegOriginal(L);
}

// Replaces table[name], when it is a C function, by `guard` with the
// original as upvalue 1 and `extra` (when not 0) as upvalue 2.
void Wrap(lua_State* L, int table, const char* name, lua_CFunction guard, int extra = 0) {
    if (lua_getfield(L, table, name) != LUA_TFUNCTION || !lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    int upvalues = 1;
    if (extra != 0) {
        lua_pushvalue(L, extra);
        ++upvalues;
    }
    lua_pushcclosure(L, guard, upvalues);
    lua_setfield(L, table, name);
}

void GuardLpeg(lua_State* L, int module) {
    if (luaL_getmetatable(L, kLpegPatternMetatable) == LUA_TTABLE) {
        const int meta = lua_gettop(L);
        for (const char* name : {"__add", "__mul", "__sub"})
            Wrap(L, meta, name, &GuardPatterns<1, 2>);
        for (const char* name : {"__unm", "__len", "__div"}) Wrap(L, meta, name, &GuardPatterns<1>);
        lua_getfield(L, module, "P");
        Wrap(L, meta, "__pow", &GuardRepetition, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (const char* name :
         {"P", "B", "C", "Cs", "Ct", "Cf", "Cg", "Cmt", "match", "ptree", "pcode"})
        Wrap(L, module, name, &GuardPatterns<1>);
}

// lua-cjson's functions keep their settings in an upvalue: they are called
// as closures.
int CallCjsonOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Without an argument the call reads the limit, and so passes unchecked.
int GuardDepth(lua_State* L) {
    if (!lua_isnoneornil(L, 1)) {
        const lua_Integer depth = luaL_checkinteger(L, 1);
        luaL_argcheck(L, depth >= 1 && depth <= kMaxCjsonDepth, 1,
                      "expected integer between 1 and 1000");
    }
    return CallCjsonOriginal(L);
}

void GuardCjson(lua_State* L, int module);

// cjson.new() makes a module of its own settings, guarded like the first.
int GuardNew(lua_State* L) {
    const int results = CallCjsonOriginal(L);
    if (lua_type(L, 1) == LUA_TTABLE) GuardCjson(L, 1);
    return results;
}

void GuardCjson(lua_State* L, int module) {
    module = lua_absindex(L, module);
    Wrap(L, module, "encode_max_depth", &GuardDepth);
    Wrap(L, module, "decode_max_depth", &GuardDepth);
    Wrap(L, module, "new", &GuardNew);
}

}  // namespace

int luaopen_cjson(lua_State* L) {
    const int results = ::luaopen_cjson(L);
    GuardCjson(L, -1);
    return results;
}

int luaopen_lpeg(lua_State* L) {
    const int results = ::luaopen_lpeg(L);
    GuardLpeg(L, lua_absindex(L, -1));
    return results;
}

}  // namespace Native

// "cjson" and "lpeg" are Debian's C modules, linked statically and built
// against the same interpreter; their errors are raised through lua_error and
// so travel as C++ exceptions like every other script error.
#include "native/NativeLibrary.h"

extern "C" int luaopen_cjson(lua_State* L);
extern "C" int luaopen_lpeg(lua_State* L);

namespace Native {

int luaopen_cjson(lua_State* L) {
    return ::luaopen_cjson(L);
}

int luaopen_lpeg(lua_State* L) {
    return ::luaopen_lpeg(L);
}

}  // namespace Native

// The "xxtea" module.
//   xxtea.encrypt(data, key) -> encrypted bytes
//   xxtea.decrypt(data, key) -> data, or nil and an error text
// The key is 16 bytes: shorter keys are padded with zero bytes, longer ones
// cut. Layout of the encrypted bytes: the data as little-endian 32-bit words,
// zero-padded to a whole word, then one word holding the data's byte length;
// the whole array is encrypted as one XXTEA block. Empty data stays empty.
#include "native/ModuleSupport.h"
#include "native/NativeLibrary.h"
#include "native/Xxtea.h"

namespace Native {
namespace {

int Encrypt(lua_State* L) {
    const std::string_view data = CheckBytes(L, 1);
    const Xxtea::Key key = Xxtea::KeyFromBytes(CheckBytes(L, 2));
    PushBytes(L, Xxtea::Encrypt(data, key));
    return 1;
}

const char* Describe(Xxtea::DecryptError error) {
    switch (error) {
        case Xxtea::DecryptError::BadLength:
            return "xxtea.decrypt: data length must be a multiple of 4 and at least 8 bytes";
        case Xxtea::DecryptError::BadKeyOrData:
            return "xxtea.decrypt: wrong key or corrupt data";
        case Xxtea::DecryptError::None:
            break;
    }
    return "xxtea.decrypt: failed";
}

int Decrypt(lua_State* L) {
    const std::string_view data = CheckBytes(L, 1);
    const Xxtea::Key key = Xxtea::KeyFromBytes(CheckBytes(L, 2));
    const Xxtea::DecryptResult result = Xxtea::Decrypt(data, key);
    if (!result.text) {
        lua_pushnil(L);
        lua_pushstring(L, Describe(result.error));
        return 2;
    }
    PushBytes(L, *result.text);
    return 1;
}

}  // namespace

int luaopen_xxtea(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"encrypt", Encrypt},
        {"decrypt", Decrypt},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Native

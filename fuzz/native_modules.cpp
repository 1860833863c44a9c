// Feeds arbitrary bytes to the decoders that see outside data: xxtea.decrypt,
// crypt.base64decode and crypt.hexdecode (through one long-lived Lua state, as
// in the game), and the script codec, whose round trip must give the input back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "native/NativeLibrary.h"

namespace {

constexpr const char* kProbe = R"(
    local data, key = ...
    local xxtea, crypt = require "xxtea", require "crypt"
    local opened = xxtea.decrypt(data, key)
    if opened ~= nil and xxtea.decrypt(xxtea.encrypt(opened, key), key) ~= opened then
        error("xxtea round trip lost data", 0)
    end
    local ok, decoded = pcall(crypt.base64decode, data)
    if ok and crypt.base64decode(crypt.base64encode(decoded)) ~= decoded then
        error("base64 round trip lost data", 0)
    end
    ok, decoded = pcall(crypt.hexdecode, data)
    if ok and crypt.hexdecode(crypt.hexencode(decoded)) ~= decoded then
        error("hex round trip lost data", 0)
    end
)";

void Preload(lua_State* L, const char* name, lua_CFunction opener) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// The state and the probe chunk (kept in the registry under its reference).
struct Harness {
    lua_State* L = nullptr;
    int probe = LUA_NOREF;

    Harness() {
        L = luaL_newstate();
        luaL_openlibs(L);
        Preload(L, "xxtea", Native::luaopen_xxtea);
        Preload(L, "crypt", Native::luaopen_crypt);
        if (luaL_loadstring(L, kProbe) != LUA_OK) std::abort();
        probe = luaL_ref(L, LUA_REGISTRYINDEX);
        Native::SetScriptKey("fuzz key");
    }
};

void ProbeModules(Harness& harness, std::string_view data, std::string_view key) {
    lua_State* L = harness.L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, harness.probe);
    lua_pushlstring(L, data.data(), data.size());
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) std::abort();
    lua_gc(L, LUA_GCSTEP, 0);
}

void ProbeCodec(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(data, data + size);
    const auto length = static_cast<int32_t>(buffer.size());
    if (Native::EncodeBytes("fuzz", buffer.data(), length) != 0) std::abort();
    if (Native::DecodeBytes("fuzz", buffer.data(), length) != 0) std::abort();
    if (!std::equal(buffer.begin(), buffer.end(), data)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte tells how much of the rest is the key.
    const std::size_t keyLength = size == 0 ? 0 : std::min<std::size_t>(data[0] % 24, size - 1);
    const std::string_view key = bytes.substr(size == 0 ? 0 : 1, keyLength);
    ProbeModules(harness, bytes.substr(std::min(size, 1 + keyLength)), key);
    ProbeModules(harness, bytes, key);
    ProbeCodec(data, size);
    return 0;
}

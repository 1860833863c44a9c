// The "crypt" module. Binary results are Lua strings of raw bytes.
//   hexencode(s) -> lowercase hex          hexdecode(hex) -> bytes
//   base64encode(s) -> base64 with "="     base64decode(text) -> bytes (padding optional)
//   sha1(s) -> 20 bytes                    hmac_sha1(key, s) -> 20 bytes
//   randomkey() -> 8 bytes from the system's cryptographic random source
//   xor_str(s, key) -> s XOR the key repeated over it (key not empty)
//   hashkey(s) -> 8 bytes: the first 8 bytes of SHA-1(s)
//   dhexchange(x) -> G^x mod P               dhsecret(y, x) -> y^x mod P
//   hmac64(key, s) -> 8 bytes: the first 8 bytes of HMAC-SHA1(key, s)
// Diffie-Hellman works on 64-bit numbers carried as 8-byte little-endian
// strings, with P = 0xffffffffffffffc5 and G = 5; hmac64 takes two 8-byte
// strings. Malformed input raises an error naming the function.
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "native/Base64.h"
#include "native/ModuleSupport.h"
#include "native/NativeLibrary.h"

namespace Native {
namespace {

// This is 2^64 - 59, so a reduced value fits the eight-byte strings, but a product of two such
// values does not fit 64 bits.
constexpr uint64_t kDhPrime = 0xffffffffffffffc5ull;
constexpr uint64_t kDhGenerator = 5;
constexpr std::string_view kHexDigits = "0123456789abcdef";

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A decoded text, or the reason it could not be decoded.
using Decoded = DecodedBytes;

// Pushes the decoded bytes, or raises "<function>: <reason>" once the result
// has been destroyed.
template <class Decode>
int PushDecoded(lua_State* L, const char* function, Decode decode) {
    // Declared outside the block so that it outlives the decoded result. The decoders here set it
    // to string literals, so the pointer stays valid after that result is gone.
    const char* error = nullptr;
    {
        const Decoded decoded = decode();
        if (decoded.error == nullptr) {
            PushBytes(L, decoded.bytes);
            return 1;
        }
        error = decoded.error;
    }
    return luaL_error(L, "%s: %s", function, error);
}

// Returns -1 for anything that is not a hex digit. Both letter cases are accepted, although
// HexEncode writes lowercase only, so decoding "AB" and encoding it again gives "ab".
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Decoded HexDecode(std::string_view hex) {
    // Two digits make one byte; refusing an odd length here also lets the loop read hex[i + 1]
    // without a further bounds test.
    if (hex.size() % 2 != 0) return {{}, "odd length"};
    Decoded out;
    out.bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) return {{}, "invalid hex digit"};
        // For "4d" the digits are 4 and 13, giving 4 * 16 + 13 = 77.
        out.bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return out;
}

std::string HexEncode(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The bytes are taken as unsigned because a negative char shifted right would give a negative
    // index. Byte 0xAB selects digits 10 and 11, "ab".
    for (const unsigned char c : bytes) {
        hex.push_back(kHexDigits[c >> 4]);
        hex.push_back(kHexDigits[c & 15]);
    }
    return hex;
}

// The product is formed in 128 bits before the reduction, as it can exceed 64 bits even when both
// factors are below P. The result is below P and so fits the return type.
uint64_t MulMod(uint64_t a, uint64_t b) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % kDhPrime);
}

// Square and multiply: base runs through the powers 1, 2, 4, 8 and so on of the original, and each
// set bit of the exponent multiplies its power in. For 5^13 the bits are 1101, so the result is 5
// * 5^4 * 5^8. Exponent 0 returns 1 for every base, and at most 64 rounds are needed.
uint64_t PowMod(uint64_t base, uint64_t exponent) {
    uint64_t result = 1;
    base %= kDhPrime;
    for (; exponent != 0; exponent >>= 1) {
        if (exponent & 1) result = MulMod(result, base);
        base = MulMod(base, base);
    }
    return result;
}

std::optional<uint64_t> FromEightBytes(std::string_view bytes) {
    if (bytes.size() != 8) return std::nullopt;
    uint64_t value = 0;
    // Starts at the last byte, so the first ends up lowest: bytes 1, 2 and six zeros give 2 * 256
    // + 1 = 513. PushEightBytes writes the same order, whatever the byte order of the machine.
    for (std::size_t i = 8; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

void PushEightBytes(lua_State* L, uint64_t value) {
    char bytes[8];
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    lua_pushlstring(L, bytes, sizeof bytes);
}

uint64_t CheckEightBytes(lua_State* L, int arg) {
    const std::optional<uint64_t> value = FromEightBytes(CheckBytes(L, arg));
    if (!value) luaL_argerror(L, arg, "8-byte string expected");
    // luaL_argerror does not return, so the fallback 0 never reaches a caller.
    return value.value_or(0);
}

// OpenSSL takes the key length as an int, so a caller must keep the key within that range:
// LuaHmacSha1 tests for it, and LuaHmac64 admits only eight bytes.
std::array<unsigned char, SHA_DIGEST_LENGTH> HmacSha1(std::string_view key, std::string_view text) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), Bytes(text), text.size(),
         digest.data(), &length);
    return digest;
}

std::array<unsigned char, SHA_DIGEST_LENGTH> Sha1(std::string_view text) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(Bytes(text), text.size(), digest.data());
    return digest;
}

void PushDigest(lua_State* L, const unsigned char* digest, std::size_t length) {
    lua_pushlstring(L, reinterpret_cast<const char*>(digest), length);
}

int LuaHexEncode(lua_State* L) {
    PushBytes(L, HexEncode(CheckBytes(L, 1)));
    return 1;
}

int LuaHexDecode(lua_State* L) {
    const std::string_view hex = CheckBytes(L, 1);
    return PushDecoded(L, "crypt.hexdecode", [hex] { return HexDecode(hex); });
}

int LuaBase64Encode(lua_State* L) {
    PushBytes(L, Base64Encode(CheckBytes(L, 1)));
    return 1;
}

int LuaBase64Decode(lua_State* L) {
    const std::string_view text = CheckBytes(L, 1);
    return PushDecoded(L, "crypt.base64decode", [text] { return Base64Decode(text); });
}

int LuaSha1(lua_State* L) {
    const auto digest = Sha1(CheckBytes(L, 1));
    PushDigest(L, digest.data(), digest.size());
    return 1;
}

int LuaHmacSha1(lua_State* L) {
    const std::string_view key = CheckBytes(L, 1);
    // Tested before HmacSha1 narrows the size to int, where a larger one would change value.
    if (key.size() > static_cast<std::size_t>(INT32_MAX)) luaL_argerror(L, 1, "key too long");
    const auto digest = HmacSha1(key, CheckBytes(L, 2));
    PushDigest(L, digest.data(), digest.size());
    return 1;
}

int LuaRandomKey(lua_State* L) {
    unsigned char key[8];
    // RAND_bytes reports success only with 1. On any other result the key bytes must not be used,
    // so the script gets an error instead of a key.
    if (RAND_bytes(key, sizeof key) != 1) {
        return luaL_error(L, "crypt.randomkey: no cryptographic random source");
    }
    PushDigest(L, key, sizeof key);
    return 1;
}

int LuaXorStr(lua_State* L) {
    const std::string_view text = CheckBytes(L, 1);
    const std::string_view key = CheckBytes(L, 2);
    // An empty key would make the index below a remainder by zero.
    if (key.empty()) luaL_argerror(L, 2, "empty key");
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(L, &buffer, text.size());
    // The key index wraps: with text "abcd" and key "xy", "a" and "c" meet "x", "b" and "d" meet
    // "y". Applying the same key again restores the text.
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i] ^ key[i % key.size()];
    luaL_pushresultsize(&buffer, text.size());
    return 1;
}

int LuaHashKey(lua_State* L) {
    const auto digest = Sha1(CheckBytes(L, 1));
    // The digest has 20 bytes; the last 12 are dropped.
    PushDigest(L, digest.data(), 8);
    return 1;
}

int LuaDhExchange(lua_State* L) {
    // Any eight-byte exponent is accepted, zero included, which yields 1.
    PushEightBytes(L, PowMod(kDhGenerator, CheckEightBytes(L, 1)));
    return 1;
}

int LuaDhSecret(lua_State* L) {
    const uint64_t peer = CheckEightBytes(L, 1);
    // Argument 1 is the base and argument 2 the exponent. Two sides that exchanged G^a and G^b
    // both arrive at G^(ab) mod P, since (G^a)^b and (G^b)^a are equal. PowMod reduces a base of P
    // or more first.
    PushEightBytes(L, PowMod(peer, CheckEightBytes(L, 2)));
    return 1;
}

int LuaHmac64(lua_State* L) {
    const std::string_view key = CheckBytes(L, 1);
    const std::string_view text = CheckBytes(L, 2);
    if (key.size() != 8) luaL_argerror(L, 1, "8-byte string expected");
    if (text.size() != 8) luaL_argerror(L, 2, "8-byte string expected");
    // Key and text enter the HMAC as raw bytes, not as numbers, so byte order plays no part and
    // CheckEightBytes is not needed.
    const auto digest = HmacSha1(key, text);
    PushDigest(L, digest.data(), 8);
    return 1;
}

}  // namespace

int luaopen_crypt(lua_State* L) {
    // The null pair ends the list. luaL_newlib sizes the new table from the array type, so this
    // must remain an array and not become a pointer.
    static const luaL_Reg functions[] = {
        {"hexencode", LuaHexEncode},
        {"hexdecode", LuaHexDecode},
        {"base64encode", LuaBase64Encode},
        {"base64decode", LuaBase64Decode},
        {"sha1", LuaSha1},
        {"hmac_sha1", LuaHmacSha1},
        {"randomkey", LuaRandomKey},
        {"xor_str", LuaXorStr},
        {"hashkey", LuaHashKey},
        {"dhexchange", LuaDhExchange},
        {"dhsecret", LuaDhSecret},
        {"hmac64", LuaHmac64},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Native

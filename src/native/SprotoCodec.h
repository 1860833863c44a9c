#pragma once
// Script tables to sproto messages and back, driven by a schema type.
//
// Integers travel in the field word when they lie in [0, 0x7ffe], otherwise as
// a 4-byte blob when they fit 32 bits and as an 8-byte one when not. Booleans
// always travel in the field word; doubles, strings and structs in the data
// part. An array is one blob: integers behind a byte giving their width (4 or
// 8), doubles behind the byte 8, booleans one byte each, strings and structs
// each with its length word. An empty array is an empty blob, so it reads back
// as an empty table rather than as no field.
#include <cstddef>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "native/SprotoSchema.h"

namespace Native::Sproto {

// Structs nest at most this deep, both ways: deeper data is refused rather
// than allowed to exhaust the stack, and a table that holds itself fails here.
inline constexpr int kMaxDepth = 64;

// Encodes the table at `index` into `out`. Values that do not fit their field
// fail with an error naming the type and field; fields the type lacks are
// ignored. On failure answers false with the error on the top of the stack,
// for the caller to raise once its own C++ objects are gone.
bool Encode(lua_State* L, const Type& type, int index, std::string& out);

// Pushes the table decoded from the message at the front of `bytes` and
// answers how many bytes the message took. Malformed data raises a script
// error; fields the type lacks are skipped.
std::size_t Decode(lua_State* L, const Type& type, std::string_view bytes);

}  // namespace Native::Sproto

#pragma once
// Fixed-length arrays of doubles shared by host and scripts ("sharearray").
#include <cstddef>
#include <optional>
#include <span>

#include <lua.hpp>

namespace Native {

// The largest array sharearray.new makes.
inline constexpr std::size_t kShareArrayMaxLength = std::size_t{16} << 20;

// The elements of the share array at `index`, or nothing when the value is not
// one. The span stays valid while the array value is alive in the state, so
// the host can fill it in one pass between script calls.
std::optional<std::span<double>> ToShareArray(lua_State* L, int index);

}  // namespace Native

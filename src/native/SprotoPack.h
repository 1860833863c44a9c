#pragma once
// Sproto's zero packing, the compression a message gets before it goes on the
// wire. The message is cut into 8-byte groups (the last one padded with zero
// bytes); each group becomes a tag byte, whose bit i marks byte i as non-zero,
// followed by the non-zero bytes. Tag 0xff is the exception for dense data:
// it is followed by a count byte n and then n + 1 groups copied as they are.
#include <optional>
#include <string>
#include <string_view>

namespace Native::Sproto {

std::string Pack(std::string_view bytes);

// The unpacked bytes, always a multiple of eight long; nothing when the packed
// data ends inside a group. The result is at most eight times the input.
std::optional<std::string> Unpack(std::string_view packed);

}  // namespace Native::Sproto

#pragma once
// Reading the small JSON files of the hot update strictly: every member that
// is present must have its kind, or the file is refused with a message that
// names the file and the member. Missing members and null keep their default.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace UpdateJson {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The text as one JSON object; anything else raises std::invalid_argument.
Json ParseObject(std::string_view text, std::string_view what);

// The member as a text; none when missing or null.
std::optional<std::string> Text(const Json& object, const char* name, std::string_view what);
// The member as a non-negative integer of at most `max`; none when missing or null.
std::optional<uint64_t> Count(const Json& object, const char* name, uint64_t max,
                              std::string_view what);
std::optional<int64_t> Integer(const Json& object, const char* name, std::string_view what);

// "" or 32 hexadecimal characters (either case: the steps compare exactly).
bool IsDigestText(std::string_view text);
[[noreturn]] void Refuse(std::string_view what, const std::string& problem);

// The file's bytes; raises filesystem_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The JSON text, compact; raises std::invalid_argument for texts that are not UTF-8.
std::string Dump(const OrderedJson& json, std::string_view what);

}  // namespace UpdateJson

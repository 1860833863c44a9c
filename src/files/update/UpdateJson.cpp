/*
 * Turns JSON text into checked values and back, reporting bad content as std::invalid_argument
 * through Refuse. A caller passes text to ParseObject, then asks Text, Count or Integer for
 * members by name; these share Member for the lookup and Quoted for the message. The what argument
 * is carried through so the message can say which file was bad. ReadWholeFile stands apart and
 * reports file errors as filesystem_error.
 */
#include "files/update/UpdateJson.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace UpdateJson {

void Refuse(std::string_view what, const std::string& problem) {
    throw std::invalid_argument(std::string(what) + ": " + problem);
}

Json ParseObject(std::string_view text, std::string_view what) {
    Json json;
    try {
        // The library's own exceptions are caught here, so callers have one type to handle for
        // malformed text and for a wrong top-level kind.
        json = Json::parse(text);
    } catch (const Json::exception& e) {
        Refuse(what, e.what());
    }
    if (!json.is_object()) Refuse(what, "not a JSON object");
    return json;
}

namespace {

const Json* Member(const Json& object, const char* name) {
    const auto it = object.find(name);
    // Null is treated as missing, so the typed readers answer nullopt for both and test the kind
    // only of a real value.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string Quoted(const char* name) {
    return std::string("member \"") + name + "\"";
}

}  // namespace

std::optional<std::string> Text(const Json& object, const char* name, std::string_view what) {
    const Json* value = Member(object, name);
    if (!value) return std::nullopt;
    if (!value->is_string()) Refuse(what, Quoted(name) + " must be a text");
    return value->get<std::string>();
}

std::optional<uint64_t> Count(const Json& object, const char* name, uint64_t max,
                              std::string_view what) {
    const Json* value = Member(object, name);
    if (!value) return std::nullopt;
    // The parser stores non-negative integers as unsigned, but a value built in code may be
    // signed, so both forms are accepted.
    const bool fits =
        value->is_number_unsigned() || (value->is_number_integer() && value->get<int64_t>() >= 0);
    // The sign is tested before the conversion: -1 read as uint64_t would become
    // 18446744073709551615 and could pass a large max.
    if (!fits || value->get<uint64_t>() > max)
        Refuse(what, Quoted(name) + " must be a whole number from 0 to " + std::to_string(max));
    return value->get<uint64_t>();
}

std::optional<int64_t> Integer(const Json& object, const char* name, std::string_view what) {
    const Json* value = Member(object, name);
    if (!value) return std::nullopt;
    // An unsigned value may exceed int64_t: 9223372036854775807 passes, while 9223372036854775808
    // is refused instead of wrapping to a negative number.
    const bool fits = value->is_number_integer() &&
                      (!value->is_number_unsigned() ||
                       value->get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()));
    if (!fits) Refuse(what, Quoted(name) + " must be a whole number");
    return value->get<int64_t>();
}

bool IsDigestText(std::string_view text) {
    if (text.empty()) return true;
    if (text.size() != 32) return false;
    // The cast matters because isxdigit is undefined for negative values, which a char above 127
    // can be.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string ReadWholeFile(const std::string& path) {
    // A folder opens as a stream that reads as empty, which would pass for an empty file.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw std::filesystem::filesystem_error("cannot read", path,
                                                std::make_error_code(std::errc::is_a_directory));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error(
            "cannot open", path, std::error_code(errno ? errno : ENOENT, std::generic_category()));
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::filesystem::filesystem_error("cannot read", path,
                                                std::make_error_code(std::errc::io_error));
    return text;
}

std::string Dump(const OrderedJson& json, std::string_view what) {
    try {
        return json.dump();
    } catch (const OrderedJson::exception& e) {
        Refuse(what, e.what());
    }
}

}  // namespace UpdateJson

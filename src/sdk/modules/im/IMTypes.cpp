/*
 * Reads a ChatType out of a loosely typed value: null gives Single, text is tried as a name and
 * then as a number, and other kinds go to the integer reader.
 */
#include "sdk/modules/im/IMTypes.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/TextCompare.h"
#include "sdk/bridge/ParamConvert.h"

namespace Zendri::SDK::Core::detail {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // For " Group " first is 1 and the last non-space is at 5, so 5 characters remain. Blank text
    // has already returned empty.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

IM::ChatType ChatTypeFromText(const std::string& text) {
    const std::string_view name = Trimmed(text);
    if (Orvel::SameName(name, "Single")) return IM::ChatType::Single;
    if (Orvel::SameName(name, "Group")) return IM::ChatType::Group;
    try {
        // The number is cast without a range check, so a value other than 0 or 1 passes through
        // unnamed.
        return static_cast<IM::ChatType>(ReadInt(ParamValue(text)));
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("\"" + text + "\" is not a ChatType");
    }
}

}  // namespace

template <>
void FromParam<IM::ChatType>(const ParamValue& value, IM::ChatType& out) {
    if (value.IsNull()) {
        out = IM::ChatType::Single;
        return;
    }
    // Refused before the integer reader is reached, so a flag cannot be taken for a type.
    if (value.Get<bool>()) ThrowWrongKind(value, "ChatType");
    if (const std::string* text = value.Get<std::string>()) {
        out = ChatTypeFromText(*text);
        return;
    }
    out = static_cast<IM::ChatType>(ReadInt(value));
}

}  // namespace Zendri::SDK::Core::detail

#pragma once
// The value conversions that the parse functions of the module facades use on
// answers. A value is missing when its key is absent or holds nothing (pass
// Field(table, "key") or table["key"]).
//
//   ReadInt / ReadInteger<I>   missing 0; flag 1/0; integer itself; double
//                              rounded half to even; decimal text parsed;
//                              out of range std::overflow_error, other text
//                              std::invalid_argument, list/table ParamTypeError
//   ReadDouble                 missing 0; numbers; decimal text; flag 1/0
//   ReadFlag                   missing false; flag; number != 0; "true"/"false"
//                              in any case, white space ignored; else
//                              std::invalid_argument
//   ReadText                   missing ""; flag "True"/"False"; else TextForm
//   TextForm                   the value's own text form; missing is an error
//   ParsedFlag / ParsedInt     TextForm, then parsed; missing or other text is
//                              an error
//   AsTable                    the table, or nullptr for any other value
#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

// A value of a kind that a conversion cannot take at all (a list read as an
// integer, a missing value where one is required).
class ParamTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int64_t ReadInt64(const ParamValue& value);
template <std::integral I>
I ReadInteger(const ParamValue& value);
inline int32_t ReadInt(const ParamValue& value) {
    return ReadInteger<int32_t>(value);
}
double ReadDouble(const ParamValue& value);
bool ReadFlag(const ParamValue& value);
std::string ReadText(const ParamValue& value);
std::string TextForm(const ParamValue& value);
bool ParsedFlag(const ParamValue& value);
int32_t ParsedInt(const ParamValue& value);
const ParamTable* AsTable(const ParamValue& value);

namespace detail {
[[noreturn]] void ThrowIntegerOverflow(int64_t value, int bits);
}

// Narrower widths behave as the 64-bit read within their range.
template <std::integral I>
I ReadInteger(const ParamValue& value) {
    static_assert(std::is_signed_v<I> && !std::same_as<I, bool>, "signed widths only");
    const int64_t wide = ReadInt64(value);
    if (wide < std::numeric_limits<I>::min() || wide > std::numeric_limits<I>::max())
        detail::ThrowIntegerOverflow(wide, std::numeric_limits<I>::digits + 1);
    return static_cast<I>(wide);
}

}  // namespace Zendri::SDK

/*
 * Typed reads over the string-keyed table: the boolean and float getters share one strict lookup
 * that throws, while FriendSupport does its own lookup and falls back to Unknown.
 */
#include "sdk/modules/im/IMSetting.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Zendri::SDK::IM {

namespace {

template <class T>
const T& Stored(const ParamTable& table, std::string_view key, const char* type) {
    // A missing key and a value of another type both end as a null pointer here, so they give the
    // same error.
    const ParamValue* value = table.Find(key);
    const T* stored = value ? value->Get<T>() : nullptr;
    if (!stored)
        throw std::invalid_argument("IMSetting: \"" + std::string(key) + "\" is not set as a " +
                                    type);
    return *stored;
}

}  // namespace

bool IMSetting::Flag(std::string_view key) const {
    return Stored<bool>(*this, key, "boolean");
}

float IMSetting::BottomHeight() const {
    return Stored<float>(*this, kBottomHeight, "float");
}

FriendSupportType IMSetting::FriendSupport() const {
    const ParamValue* value = Find(kFriendSupport);
    const int64_t* number = value ? value->Get<int64_t>() : nullptr;
    if (!number) return FriendSupportType::Unknown;
    // Only the three listed numbers are cast: 2 gives Enabled, while 7 ends as Unknown instead of
    // an enum value without a name.
    switch (*number) {
        case static_cast<int64_t>(FriendSupportType::Disabled):
        case static_cast<int64_t>(FriendSupportType::Enabled):
        case static_cast<int64_t>(FriendSupportType::CustomEntry):
            return static_cast<FriendSupportType>(*number);
        default:
            return FriendSupportType::Unknown;
    }
}

}  // namespace Zendri::SDK::IM

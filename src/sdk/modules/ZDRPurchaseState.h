#pragma once
// The store's outcome of a purchase or subscription, and the store a payment
// goes through. Both cross to the scripts as plain numbers; an answer may
// carry a state number that has no name here.
#include <cstdint>
#include <string>

namespace Zendri::SDK {

enum class ZDRPurchaseState : int32_t {
    Success = 0,
    NoFind = 1,
    UserCancel = 2,
    ErrorDevelopError = 3,
    ErrorDeviceNotSupported = 4,
    ErrorServiceUnavailable = 5,
    ErrorNetworkUnavailable = 6,
    ErrorApiNotSupported = 7,
    ErrorItemAlreadyOwned = 8,
    ErrorNotLogin = 9,
    ErrorRestoreTransaction = 100,
    ErrorParseParameter = 200,
    ErrorUIClosed = 1000,
};

enum class ZDRPayChannel : int32_t {
    Unknown = 0,
    Apple = 1,
    Google = 2,
    HuaWei = 3,
    Amazon = 4,
    Samsung = 5,
    OneStrore = 6,
    Flexion = 7,
    WeChat = 21,
    Alipay = 22,
    Quick = 23,
};

// The member's name, or the number of a state that has none.
std::string PurchaseStateName(ZDRPurchaseState state);

}  // namespace Zendri::SDK

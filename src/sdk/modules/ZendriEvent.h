#pragma once
// The platform SDK's operations features: the account-bind and VIP rewards
// (status queries and their views) and the redeem-code view. A query given a
// callback adds one more listener for good; without one it still asks, and
// the answer reaches the listeners added before. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

class ZendriEvent {
public:
    using StatusCallback = std::function<void(int32_t)>;

    static void QueryBindRewardStatus(StatusCallback callback, Zendri::SDK::ScriptLife life = {});
    static void ShowBindRewardView();
    static void QueryVipRewardStatus(StatusCallback callback, Zendri::SDK::ScriptLife life = {});
    static void ShowVipRewardView(const std::optional<std::string>& vipLevel);
    // An unset or empty zone id is sent as "0".
    static void ShowRedeemCodeView(const std::optional<std::string>& zoneId);

    // "status" read as integer, 0 when missing.
    static void BindStatus(const Zendri::SDK::ParamTable* info, int32_t& status);
    static void VipStatus(const Zendri::SDK::ParamTable* info, int32_t& status);
};

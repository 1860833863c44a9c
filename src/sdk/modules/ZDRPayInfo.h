#pragma once
// One purchase request as the game fills it. Texts may be unset (a new record
// has none) and then travel as null; numbers start at 0.
#include <cstdint>
#include <optional>
#include <string>

namespace Zendri::SDK {

struct ZDRPayInfo {
    using Text = std::optional<std::string>;

    Text ProductId;
    int32_t ProductQuantity = 0;
    Text PaidAmount;
    Text PaidCurrency;
    int32_t GoodsId = 0;
    int32_t GoodsQuantity = 0;
    Text GoodsCurrency;
    Text GoodsDetail;
    Text GoodsAmount;
    int64_t OrderCreated = 0;
    Text GameOrderSn;
    Text GameUid;
    int32_t ServerId = 0;
    int32_t ZoneId = 0;
    int32_t RoleId = 0;
    int32_t Level = 0;
    int32_t VipLevel = 0;
    int32_t PushId = 0;
    int32_t PayChannel = 0;
    Text ExtensionInfo;
    Text BizInfo;
};

}  // namespace Zendri::SDK

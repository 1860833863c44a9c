#pragma once
// What the store says of one product and of one subscription.
#include <cstdint>
#include <string>

namespace Zendri::SDK {

struct ZDRProductInfo {
    std::string ProductId;
    std::string DisplayPrice;
    std::string Price;
    std::string Currency;
    std::string Title;
};

struct ZDRSubscriptionStatus {
    std::string Name;
    bool Status = false;
    int64_t ExpiresTime = 0;
};

}  // namespace Zendri::SDK

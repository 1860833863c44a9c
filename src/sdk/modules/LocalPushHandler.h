#pragma once
#include <cstdint>
#include <optional>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

// Hears what the user did with a local notification.
class LocalPushHandler {
public:
    virtual ~LocalPushHandler() = default;
    virtual void OnReceived(int32_t action, std::optional<ParamTable> data) = 0;
};

}  // namespace Zendri::SDK

#pragma once
// Told of every chat message the player sends.
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK::IM {

class IMSendMessageListener {
public:
    virtual ~IMSendMessageListener() = default;

    virtual void OnSent(const ParamTable& message) = 0;
};

}  // namespace Zendri::SDK::IM

#pragma once
// The answer of the chat module's older conversation-list request.
#include <vector>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK::IM {

class IMGetConversationListCallback {
public:
    virtual ~IMGetConversationListCallback() = default;

    // The key-value objects of the answer's "conversations", in order.
    virtual void OnSuccess(const std::vector<ParamTable>& conversations) = 0;
};

}  // namespace Zendri::SDK::IM

#pragma once
// The platform SDK's community module: the community view and its unread
// count, answered on the fixed keys of NativeCBKey::Community. Main thread
// only.
#include <cstdint>
#include <functional>

#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

class ZendriCommunity {
public:
    using UnreadCallback = std::function<void(bool isSuccess, int32_t unreadCount)>;

    ZendriCommunity() = delete;

    static void showCommunity();
    // Each call adds one more listener.
    static void registerUnreadMsgListener(UnreadCallback callback, ScriptLife life = {});
    // Once: requests still unanswered share the next answer.
    static void getCommunityUnreadMessage(UnreadCallback callback, ScriptLife life = {});
};

}  // namespace Zendri::SDK

#pragma once
// The value sets of the chat module's parameters and answers, with the
// numbers the SDK uses on the wire.
#include <cstdint>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ZDRJsonParseObject.h"

namespace Zendri::SDK::IM {

enum class ChatType : int32_t { Single = 0, Group = 1 };

enum class IMShareType : int32_t {
    RichText = 1003,
    CustomNotificationContent = 1004,
    RichShare = 1005,
    PinnedNotice = 1012,
    Request = 2000,
    Result = 2001,
    Money = 2002,
};

enum class IMFriendStatus : int32_t { NotAllow = -1, Friend = 0, NotYet = 1, Requested = 2 };

enum class IMRichShareState : int32_t { Valid = 0, Invalid = 1 };

enum class ResourceType : int32_t { Avatar = 0, AvatarTheme = 1, Vip = 2, Chat = 3 };

enum class GamePageScene : int32_t { Unknow = 0, FriendEntry = 1 };

enum class FriendSupportType : int32_t { Unknown = 0, Disabled = 1, Enabled = 2, CustomEntry = 3 };

}  // namespace Zendri::SDK::IM

namespace Zendri::SDK::Core::detail {

// A conversation type in a record may come as its number or as its name
// ("Group", in any letter case); other texts and other kinds are errors.
template <>
void FromParam<IM::ChatType>(const ParamValue& value, IM::ChatType& out);

}  // namespace Zendri::SDK::Core::detail

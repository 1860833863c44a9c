#pragma once
// A conversation as the chat module's answers name it. Its JSON keys are
// fixed: "targetId", "conversationType" (a number, or read also as a
// ChatType name), "bizType"; reading matches them exactly first, then without
// regard to case.
//
// Two conversations are the same conversation when target and type agree;
// the business type is only what the last message was about. The hash
// follows the same rule, so the records can key a set or a map.
#include <cstddef>
#include <functional>
#include <string>
#include <tuple>

#include "sdk/bridge/ZDRJsonParseObject.h"
#include "sdk/modules/im/IMTypes.h"

namespace Zendri::SDK::IM {

struct IMConversationInfo : Core::ZDRJsonParseObject<IMConversationInfo> {
    std::string TargetId;
    ChatType ConversationType = ChatType::Single;
    std::string BizType;

    static constexpr auto JsonProperties() {
        using R = IMConversationInfo;
        return std::tuple{Core::Property("targetId", &R::TargetId),
                          Core::Property("conversationType", &R::ConversationType),
                          Core::Property("bizType", &R::BizType)};
    }

    // Ordinal comparison of the targets, and the types; BizType is ignored.
    bool operator==(const IMConversationInfo& other) const {
        return TargetId == other.TargetId && ConversationType == other.ConversationType;
    }
    std::size_t GetHashCode() const {
        return std::hash<std::string>{}(TargetId) ^
               std::hash<int32_t>{}(static_cast<int32_t>(ConversationType));
    }
};

}  // namespace Zendri::SDK::IM

template <>
struct std::hash<Zendri::SDK::IM::IMConversationInfo> {
    std::size_t operator()(const Zendri::SDK::IM::IMConversationInfo& info) const {
        return info.GetHashCode();
    }
};

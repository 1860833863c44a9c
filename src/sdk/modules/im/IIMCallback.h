/*
 * Pure interface without state of its own. ZendriIM keeps one record per operation; a record turns
 * the event's table into the argument types seen here and then calls the operation, if the
 * listener still exists at that moment.
 */
#pragma once
// The chat module's listener: what the platform SDK's chat events call. Each
// operation is fed by one fixed callback key of the chat module.
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/bridge/ParamTable.h"
#include "sdk/modules/im/IMConversationInfo.h"
#include "sdk/modules/im/IMMessage.h"
#include "sdk/modules/im/IMTypes.h"

namespace Zendri::SDK::IM {

class IIMCallback {
public:
    virtual ~IIMCallback() = default;

    virtual void OnInitCompleted() = 0;
    // Both values come as text, taken from the answer's "code" and "errmsg".
    virtual void OnInitFailed(const std::string& errCode, const std::string& errMsg) = 0;
    virtual void OnPrepared() = 0;
    virtual void OnUnreadMessageCountChanged(int32_t count) = 0;
    virtual void OnReceivedLastMessages(bool hasMentioned,
                                        const std::vector<IMMessage>& messages) = 0;
    virtual void OnTappedPortrait(const std::string& gameUid, const std::string& serverId) = 0;
    virtual void OnVisibleChanged(bool visible) = 0;
    // An event without a readable conversation object arrives as a default record: empty target,
    // type Single. The same holds for the added and removed events.
    virtual void OnSelectedConversation(const IMConversationInfo& conversation) = 0;
    virtual void OnConversationAdded(const IMConversationInfo& conversation) = 0;
    virtual void OnConversationRemoved(const IMConversationInfo& conversation) = 0;
    virtual void OnParseMessageContentCallbackV2(const std::string& content,
                                                 const std::string& sender, int32_t messageId,
                                                 int64_t messageUid) = 0;
    virtual void OnDidSelectMessageItemCallbackV2(const std::string& content, int32_t messageId,
                                                  int64_t messageUid, int32_t gameBizType) = 0;
    virtual void OnUnreadCountInfoChanged(const ParamTable& unreadCountInfo) = 0;
    // A page or argument that cannot be read does not suppress the call: it comes as Unknow with
    // an empty table.
    virtual void OpenGamePage(GamePageScene scene, const ParamTable& args) = 0;
};

}  // namespace Zendri::SDK::IM

#pragma once
// The game's side of the chat: a component on a scene object kept across
// scene loads ("IMCallBack" in scene files). Once the scripts call Init it is
// the chat module's listener and turns each chat event into a message to the
// scripts: 12 to 19 and 22 (chat events), 26 (chat prepared), 34 (open a game
// page); its share operations answer with 20 and 21, and the support view's
// music requests become 30 and 31. It also gives the scripts the two push
// switches of the chat settings as tasks, and runs their parser that turns a
// message's content into a rich card.
//
// What it registers with the chat module ends with it: once it is destroyed
// its listener records run nothing. Records registered from the scripts (the
// support listener, the share, conversation-list and push-switch answers)
// end with the environment that asked. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tasks/CSTab.h"
#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "native/LuaRef.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/modules/im/IIMCallback.h"
#include "sdk/modules/im/IMConversationInfo.h"
#include "sdk/modules/im/IMTypes.h"

class IMCallBack : public Orvel::Behaviour, public Zendri::SDK::IM::IIMCallback {
public:
    using ChatType = Zendri::SDK::IM::ChatType;
    using IMShareType = Zendri::SDK::IM::IMShareType;
    using IMConversationInfo = Zendri::SDK::IM::IMConversationInfo;
    using ParamTable = Zendri::SDK::ParamTable;

    static constexpr const char* TypeName = "IMCallBack";

    // The live component; null before one woke and once it is destroyed.
    static inline Orvel::Ref<IMCallBack> Instance;
    // Called with (content, sender, messageId, messageUid); its first result
    // is the message's rich card, as JSON text (or a card record).
    std::optional<Lua::Function> FuncMessageContentParser;

    IMCallBack();

    void Awake() override;
    void OnDestroy() override;

    // Installs this component as the chat module's listener; a second call
    // replaces the records of the first.
    void Init();
    // Each call adds one more registration of the same handler.
    void RegisterSetGameSupportListener();
    void GetConversationList();
    void OnGetConversationList(const std::vector<IMConversationInfo>& conversations);
    void SendShare(const std::string& id, ChatType chatType, IMShareType shareType,
                   const std::string& contentJson, int32_t bizType, bool isTop);
    // Opens the share view with the table's {targetId, conversationType}
    // elements (integer keys only); the choice comes back as message 20.
    void ShareChatUI(const std::optional<Lua::Table>& conversationList);
    void OnShareNoticeCompleted(const std::string& targetId, ChatType type);
    // Output {isSuccess, status} or {isSuccess = false, errorMsg, errorCode}.
    std::shared_ptr<CSTab> TabSetIMPushSwitch(const std::string& switchName, bool enabled);
    std::shared_ptr<CSTab> TabGetIMPushSwitch(const std::string& switchName);
    static void StartChat();
    static void StartChatToTarget(const std::string& targetId, ChatType type);
    static void HideChat();
    void OnParsedMessageContent(const std::string& messageId, const std::string& content);
    void OnSelectedMessageItem(const std::string& content);
    void OnSelectedMessageItem(const ParamTable& content);

    void OnInitCompleted() override;
    void OnInitFailed(const std::string& errCode, const std::string& errMsg) override;
    void OnPrepared() override;
    void OnUnreadMessageCountChanged(int32_t count) override;
    void OnReceivedLastMessages(bool hasMentioned,
                                const std::vector<Zendri::SDK::IM::IMMessage>& messages) override;
    void OnTappedPortrait(const std::string& gameUid, const std::string& serverId) override;
    void OnVisibleChanged(bool visible) override;
    void OnSelectedConversation(const IMConversationInfo& conversation) override;
    void OnConversationAdded(const IMConversationInfo& conversation) override;
    void OnConversationRemoved(const IMConversationInfo& conversation) override;
    void OnParseMessageContentCallbackV2(const std::string& content, const std::string& sender,
                                         int32_t messageId, int64_t messageUid) override;
    void OnDidSelectMessageItemCallbackV2(const std::string& content, int32_t messageId,
                                          int64_t messageUid, int32_t gameBizType) override;
    void OnUnreadCountInfoChanged(const ParamTable& unreadCountInfo) override;
    void OpenGamePage(Zendri::SDK::IM::GamePageScene scene, const ParamTable& args) override;

private:
    // The chat module keeps its listener by a weak share; the engine owns
    // this component, so the share owns nothing and ends with it.
    std::shared_ptr<Zendri::SDK::IM::IIMCallback> self_;
};

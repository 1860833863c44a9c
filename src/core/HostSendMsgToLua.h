#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "native/LuaRef.h"

// The chat module's value sets, defined with the chat records; the bus only
// carries them, as the numbers the scripts see.
namespace Zendri::SDK::IM {

enum class ChatType : int32_t;
enum class GamePageScene : int32_t;

}  // namespace Zendri::SDK::IM

// The numbered message bus from the host to the scripts. The scripts dispatch
// on the id in HostCallLuaMsgFunc(id) or HostCallLuaMsgExistDataFunc(id, t).
// Each of the two globals is bound once, when the bus is made, and kept;
// while one is unbound (a message sent before the entry script defined it),
// each message of its kind tries to bind it again and is dropped silently
// when that fails. Main thread only.
class HostSendMsgToLua : public Singleton<HostSendMsgToLua> {
public:
    // What the SDK hands over for a chat message, a conversation, a payment status.
    struct ChatMessage {
        std::string Name, Content, BizType, TargetId;
    };
    struct Conversation {
        std::string targetId, bizType;
        Zendri::SDK::IM::ChatType conversationType{};  // Single
    };
    struct PaymentStatus {
        bool status = false, closeable = false, isPopup = false;
    };
    using KeyValues = std::map<std::string, std::string>;

    void Init() override;
    void UnInit() override;

    void sendMsg(int32_t id) const;
    void SendMsgWithLuaTable(int32_t id, const std::optional<Lua::Table>& table) const;

    void SendLoginSucceeded(const std::string& userId, const std::string& deviceId,
                            const std::string& authId) const;  // 7
    void SendLoginFailed() const;                              // 7
    void SendLoginCancelled() const;                           // 7
    void SendReloadAccount() const;                            // 8
    void SendPause(bool pause) const;                          // 10
    void SendHollowOutMaskClick() const;                       // 11
    // The array runs in the reverse of the SDK's list order.
    void SendLatestChatMessages(const std::vector<ChatMessage>& messages,
                                bool hasMentioned) const;                    // 12
    void SendConversationList(const std::vector<Conversation>& list) const;  // 13
    void SendConversationSelected(const Conversation& c) const;              // 14
    void SendChatVisible(bool isVisible) const;                              // 15
    void SendConversationAdded(const Conversation& c) const;                 // 16
    void SendConversationRemoved(const Conversation& c) const;               // 17
    void SendUnreadCounts(const KeyValues& counts) const;                    // 18
    void SendMessageItemSelected(const std::string& content, int32_t messageId,
                                 int64_t messageUid) const;  // 19
    void SendNoticeShared(const std::string& targetId,
                          Zendri::SDK::IM::ChatType conversationType) const;  // 20
    void SendShareResult(bool isSuc, const std::string& errorCode,
                         const std::string& msg) const;  // 21
    // Not sent for a tap on the player's own portrait.
    void SendPortraitTapped(const std::string& gameUid, const std::string& serverId) const;  // 22
    void SendWorldMapRefresh() const;                                                        // 23
    void SendWorldMapLodRefresh() const;                                                     // 24
    void SendChatReady() const;                                                              // 26
    void SendLowMemory() const;                                                              // 27
    // `data` crosses as its binding makes it (the SDK hands its parameter
    // table as a host object); nothing crosses as nil.
    template <class Data>
    void SendQuestionnaireChanged(int32_t errorCode, const Data& data) const;  // 28
    void SendBackKey() const;                                                  // 29
    void SendPauseMusic() const;                                               // 30
    void SendResumeMusic() const;                                              // 31
    void SendHelpUnreadCount(int32_t unreadCount) const;                       // 32
    // nullopt when the answer's data did not report success.
    void SendPaymentStatus(const std::optional<PaymentStatus>& status) const;  // 33
    // `args` crosses as its binding makes it: the SDK's parameter table goes
    // as the host object the scripts read by key, not as a copy.
    template <class Args>
    void SendOpenGamePage(Zendri::SDK::IM::GamePageScene scene, const Args& args) const;  // 34

    // Helpers of the table rules, open for their own tests. Message 12's
    // "Content" is the text as EmojiReplace::Replace gives it.
    static std::string ReplaceEmoji(const std::string& text);
    static int32_t ParseInt32OrZero(const std::string& text);

private:
    std::optional<Lua::Table> NewTable() const;
    // The global's function, bound now if it was not yet; null while unbound.
    static const Lua::Function* Bind(std::optional<Lua::Function>& slot, const char* global);
    void SendConversation(int32_t id, const Conversation& c) const;
    static int32_t OwnUid();

    // Mutable: senders are const, binding late is not a change of the bus.
    mutable std::optional<Lua::Function> luaFunc;
    mutable std::optional<Lua::Function> existDataFunc;
};

template <class Data>
void HostSendMsgToLua::SendQuestionnaireChanged(int32_t errorCode, const Data& data) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("errorCode", errorCode);
    t->Set("data", data);
    SendMsgWithLuaTable(28, t);
}

template <class Args>
void HostSendMsgToLua::SendOpenGamePage(Zendri::SDK::IM::GamePageScene scene,
                                        const Args& args) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("scene", static_cast<int32_t>(scene));
    t->Set("args", args);
    SendMsgWithLuaTable(34, t);
}

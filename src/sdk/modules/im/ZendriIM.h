/*
 * Declares a purely static front to the chat SDK, so all callers share one module state and there
 * is no instance to own. Outside the deprecated block, requests that report back take a callback
 * followed by a ScriptLife, while queries such as IsMute or GetFriendList answer through their
 * return value. Lasting subscriptions come as register and unregister pairs, and the general
 * listener given to Initialize sits in one static handle behind CurrentListener. The deprecated
 * block reuses some names, so argument types and counts decide which overload a call reaches.
 */
#pragma once
// The platform SDK's chat module ("ZendriIM"): the SDK owns the chat window,
// conversations, friends, blacklist, groups and the marquee; each call here is
// one request, and the SDK's later answers arrive on the module's callback
// keys (fixed ones, or a per-call key from Counter). Main thread only.
//
//     ZendriIM::Initialize(listener);          // the 14 listener keys go live
//     ZendriIM::AddFriend("42", [](int32_t code) { ... });
//
// The listener is held weakly: once it is gone the listener keys run nothing.
// With a life (a script listener's environment) the records keep the
// listener for that life instead. Operations that take a callback also take
// the life of what it reaches into.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/im/GameAssistantInfo.h"
#include "sdk/modules/im/IIMCallback.h"
#include "sdk/modules/im/IMConversationInfo.h"
#include "sdk/modules/im/IMGetConversationListCallback.h"
#include "sdk/modules/im/IMGroupInfo.h"
#include "sdk/modules/im/IMParsedMessageContent.h"
#include "sdk/modules/im/IMSendMessageListener.h"
#include "sdk/modules/im/IMSetting.h"
#include "sdk/modules/im/IMTypes.h"

namespace Zendri::SDK::IM {

class ZendriIM {
public:
    using SuccessCallback = std::function<void(bool success)>;
    using ConversationSelected = std::function<void(std::string targetId, ChatType type)>;
    using GameAssistantClick = std::function<void(std::string params)>;
    using ShareResult = std::function<void(bool isSuc, std::string errorCode, std::string msg)>;
    using ConversationsCallback = std::function<void(std::vector<IMConversationInfo>)>;
    using CodeCallback = std::function<void(int32_t code)>;
    using TextListCallback = std::function<void(std::vector<std::string>)>;
    using MessageCallback = std::function<void(std::string message)>;
    using GroupInfoCallback = std::function<void(IMGroupInfo)>;
    using ShareSelected = std::function<void(std::string targetId, int32_t type)>;

    ZendriIM() = delete;

    static constexpr const char* kModule = "ZendriIM";
    static constexpr const char* kVersion = "5.5.0.1";

    // The fourteen listener keys, in registration order.
    static const std::vector<int32_t>& ListenerKeys();

    // The default empty life selects weak holding, so the caller has to keep a shared_ptr of its
    // own. With Initialize(std::make_shared<MyListener>()) and no life, the last owner is gone
    // when that statement ends and CurrentListener then gives null.
    static void Initialize(std::shared_ptr<IIMCallback> callback, ScriptLife life = {});
    // The stored listener; nothing before Initialize or once it is gone.
    static std::shared_ptr<IIMCallback> CurrentListener();
    // Answers from the constant in this header without asking the SDK, so the result changes only
    // when kVersion is edited.
    static std::string VersionNumber() { return kVersion; }
    static void SetFunctionConfig(const IMSetting& config);
    // StartChat(true) does not come here: a bool is not callable, so it binds to the deprecated
    // bool overload. The animated flag has to follow a callback argument.
    static void StartChat(SuccessCallback callback, bool animated = false, ScriptLife life = {});
    // The callback must stay without a default. With one, StartChat(id, type) would match both
    // this and the deprecated two-argument overload and become ambiguous.
    static void StartChat(const std::string& targetId, ChatType type, SuccessCallback callback,
                          ScriptLife life = {});
    static void HideChat(SuccessCallback callback, bool animated = false, ScriptLife life = {});
    static void DestroyChat();
    static void ShareChat(ConversationSelected conversationSelectedCallback,
                          const std::vector<ParamTable>& shareConversationList,
                          ScriptLife life = {});
    // Has neither a return value nor a callback, so the caller learns nothing about the outcome
    // from the call itself.
    static void SendParsedMessageContent(
        const std::string& targetId, int32_t messageId, int64_t messageUid,
        const std::shared_ptr<const IMParsedMessageContent>& parsedMessageContent);
    static void Offline();
    static void RegisterSendMessageListener(std::shared_ptr<IMSendMessageListener> listener,
                                            ScriptLife life = {});
    static void UnregisterSendMessageListener();
    static void ShowToast(const std::string& content);
    static void SetGameAssistantConfig(const std::string& icon, const std::string& label,
                                       GameAssistantClick onClickCallback, ScriptLife life = {});
    static void SetGameAssistantConversations(
        const std::vector<GameAssistantInfo>& gameAssistantInfos);
    static void SendShareMessage(const std::string& targetId, ChatType chatType,
                                 IMShareType shareType, int32_t bizType, const std::string& content,
                                 bool isTop, ShareResult callback, ScriptLife life = {});
    static bool IsMute();
    static void SetShowExpandSwitch(bool isShow);
    static void SetAlpha(double alpha);
    static void SetBlurRadius(double radius);
    // The messages cannot be picked up from this call, which returns nothing and takes no callback
    // to match an answer to the request.
    static void GetLatestMessages(ChatType chatType, const std::string& targetId, int32_t count);
    static void SetTempAddress(const std::string& url);
    // The callback gets the vector by value, so it may keep it or move from it.
    static void GetConversationListAsync(ConversationsCallback callback, ScriptLife life = {});
    static void SetCurrentConversation(ChatType chatType, const std::string& targetId);
    static void SetNeedCurrentConversationUnread(bool isNeed);
    static IMFriendStatus IsFriend(const std::string& gameUserId);
    static void AddFriend(const std::string& gameUserId, CodeCallback completionHandler,
                          ScriptLife life = {});
    static void DeleteFriend(const std::string& friendId, CodeCallback completionHandler,
                             ScriptLife life = {});
    // The returned vector is the caller's own copy and does not follow later changes;
    // RegisterFriendUpdatedEvent is the way to hear of those.
    static std::vector<std::string> GetFriendList();
    static void RegisterFriendUpdatedEvent(TextListCallback updatedEvent, ScriptLife life = {});
    // Takes no argument, so a caller cannot single out one handler to remove.
    static void UnregisterFriendUpdatedEvent();
    static std::vector<std::string> GetBlacklist();
    // One call covers both directions: SetOrCancelBlacklist("42", true, done) puts user 42 on the
    // list and false takes them off. The completion receives a text, not the numeric code that
    // AddFriend reports.
    static void SetOrCancelBlacklist(const std::string& gameUserId, bool isBlacklisted,
                                     MessageCallback completion, ScriptLife life = {});
    static void RegisterBlacklistUpdatedEvent(TextListCallback eventHandler, ScriptLife life = {});
    static void UnregisterBlacklistUpdatedEvent();
    static void RegisterGroupInfoUpdatedEvent(GroupInfoCallback eventHandler, ScriptLife life = {});
    static void UnregisterGroupInfoUpdatedEvent();
    // The argument order needs care, because numbers convert silently between float and int32_t.
    // Swapping the first two still compiles: (3, 50, ...) means speed 3 and repeat count 50, and a
    // fractional repeat count loses its fraction.
    static void SetMarqueeConfig(float speed, int32_t repeatCount, float originY,
                                 float displayInterval, float dismissTimeInterval);
    static void AddMarqueeMessages(const std::vector<std::string>& messages);
    static void HideMarquee();
    static void ShowMarquee();
    static void ClearMarquee();
    static void SetGameUid(const std::string& gameUid);
    static std::string GetResourceRootPath(ResourceType type);

    // Kept for older callers; not reachable from the scripts.
    [[deprecated]] static void StartChat(bool animated);
    // HideChat(false) lands here; a caller wanting the current overload passes a callback first.
    [[deprecated]] static void HideChat(bool animated);
    [[deprecated]] static void StartChat(const std::string& targetId, ChatType type);
    [[deprecated]] static void startDetailChatUI(const std::string& targetId, ChatType type);
    // Reports the conversation type as a plain int32_t where ShareChat gives a ChatType, and takes
    // no life for what the callback reaches into.
    [[deprecated]] static void shareChatUI(ShareSelected callback);
    [[deprecated]] static void startChatUI();
    [[deprecated]] static void startChatUIWithAnimated(bool animated);
    [[deprecated]] static void hideChatUIWithAnimated(bool animated);
    // The argument count picks between the two overloads: three arguments name the message by one
    // string id, five by target, 32-bit id and 64-bit uid.
    [[deprecated]] static void parsedMessageContent(const std::string& messageId,
                                                    const std::string& showContent,
                                                    IMRichShareState state);
    [[deprecated]] static void parsedMessageContent(const std::string& targetId, int32_t messageId,
                                                    int64_t messageUid,
                                                    const std::string& showContent,
                                                    IMRichShareState state);
    [[deprecated]] static void SetShowBlackSwitch(bool isShow);
    [[deprecated]] static void SetFriendAndGroupEnabled(bool isEnabled);
    [[deprecated]] static bool GetFriendAndGroupEnabled();
    [[deprecated]] static bool IsBlacklistEnabled();
    [[deprecated]] static void SetSupportPreviewPrivate(bool isSupport);
    [[deprecated]] static void GetConversationList(
        std::shared_ptr<IMGetConversationListCallback> callback);

private:
    // The weak pointer alone does not keep the listener alive, so it has to be locked into a
    // shared_ptr before each use and checked for null. An empty life leaves it at that.
    struct ListenerHandle {
        std::weak_ptr<IIMCallback> listener;
        ScriptLife life;
    };
    // One slot for the whole program, shared by every source file through inline. It starts with
    // an empty weak pointer, which locks to null until Initialize, and it has no lock of its own,
    // so it depends on the main-thread rule.
    static inline ListenerHandle _callback;
};

}  // namespace Zendri::SDK::IM

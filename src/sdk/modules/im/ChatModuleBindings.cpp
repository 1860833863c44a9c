/*
 * Exposes the chat module to Lua by binding its static functions to one class and adapting the
 * arguments both ways. Going in, script functions become typed callbacks and script tables become
 * listener objects, and each is handed over with the life of the script value it came from.
 * Functions whose signature needs no adapting are bound directly. Coming back, conversations and
 * messages are copied into plain tables before the script sees them. Three helpers add to the same
 * class object, which is created once and passed through them.
 */
#include "sdk/modules/im/ChatModuleBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/LuaClass.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/core/ScriptCallbacks.h"
#include "sdk/modules/im/ZendriIM.h"

namespace {

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;
using Conversations = std::optional<std::vector<ParamTable>>;

// Records reach the scripts as plain tables named after their members.
ParamTable TableOf(const IMConversationInfo& conversation) {
    // The keys are what scripts index by, so renaming a member here must not change its string.
    // The conversation type goes as its int32 number.
    return ParamTable{{"TargetId", conversation.TargetId},
                      {"ConversationType", static_cast<int32_t>(conversation.ConversationType)},
                      {"BizType", conversation.BizType}};
}

// Keeps order and duplicates; an empty input gives an empty list.
std::vector<ParamTable> TablesOf(const std::vector<IMConversationInfo>& conversations) {
    std::vector<ParamTable> tables;
    for (const IMConversationInfo& conversation : conversations)
        tables.push_back(TableOf(conversation));
    return tables;
}

// Takes a snapshot: Content, OriginContent and Name are calls evaluated now, so a later change to
// the message doesn't show in a table already handed out.
ParamTable TableOf(const IMMessage& message) {
    return ParamTable{{"TargetId", message.TargetId},
                      {"Content", message.Content()},
                      {"OriginContent", message.OriginContent()},
                      {"Name", message.Name()},
                      {"ChatUIType", static_cast<int32_t>(message.ChatUIType)},
                      {"BizType", message.BizType},
                      {"Timestamp", message.Timestamp},
                      {"MessageUid", message.MessageUid}};
}

// Lets a script table act as the chat module's event listener. Each override calls the table's
// entry of the same name, given as a string, so renaming a C++ method doesn't rename what scripts
// must define. Arguments keep the order of the C++ signature, and records are turned into tables
// on the way.
class ScriptIMCallback final : public IIMCallback {
public:
    explicit ScriptIMCallback(Lua::Table table) : script_(std::move(table)) {}

    void OnInitCompleted() override { script_.Call("OnInitCompleted"); }
    void OnInitFailed(const std::string& errCode, const std::string& errMsg) override {
        script_.Call("OnInitFailed", errCode, errMsg);
    }
    void OnPrepared() override { script_.Call("OnPrepared"); }
    void OnUnreadMessageCountChanged(int32_t count) override {
        script_.Call("OnUnreadMessageCountChanged", count);
    }
    void OnReceivedLastMessages(bool hasMentioned,
                                const std::vector<IMMessage>& messages) override {
        // The messages are converted in the order given. An empty batch still calls the script,
        // with an empty list, and hasMentioned is one flag for the whole batch.
        std::vector<ParamTable> tables;
        for (const IMMessage& message : messages) tables.push_back(TableOf(message));
        script_.Call("OnReceivedLastMessages", hasMentioned, tables);
    }
    void OnTappedPortrait(const std::string& gameUid, const std::string& serverId) override {
        script_.Call("OnTappedPortrait", gameUid, serverId);
    }
    void OnVisibleChanged(bool visible) override { script_.Call("OnVisibleChanged", visible); }
    void OnSelectedConversation(const IMConversationInfo& conversation) override {
        script_.Call("OnSelectedConversation", TableOf(conversation));
    }
    void OnConversationAdded(const IMConversationInfo& conversation) override {
        script_.Call("OnConversationAdded", TableOf(conversation));
    }
    void OnConversationRemoved(const IMConversationInfo& conversation) override {
        script_.Call("OnConversationRemoved", TableOf(conversation));
    }
    void OnParseMessageContentCallbackV2(const std::string& content, const std::string& sender,
                                         int32_t messageId, int64_t messageUid) override {
        // Scripts receive these by position: the sender comes second here, while the selection
        // event below has no sender and puts gameBizType last.
        script_.Call("OnParseMessageContentCallbackV2", content, sender, messageId, messageUid);
    }
    void OnDidSelectMessageItemCallbackV2(const std::string& content, int32_t messageId,
                                          int64_t messageUid, int32_t gameBizType) override {
        script_.Call("OnDidSelectMessageItemCallbackV2", content, messageId, messageUid,
                     gameBizType);
    }
    void OnUnreadCountInfoChanged(const ParamTable& unreadCountInfo) override {
        // Already a ParamTable, so it needs no TableOf conversion.
        script_.Call("OnUnreadCountInfoChanged", unreadCountInfo);
    }
    void OpenGamePage(GamePageScene scene, const ParamTable& args) override {
        // The scene goes as the enum value itself, not cast to a number as TableOf does. Its
        // script names are registered in ChatRecordBindings.cpp.
        script_.Call("OpenGamePage", scene, args);
    }

private:
    ScriptListener script_;
};

// Does for sent messages what ScriptIMCallback does for chat events. The message already arrives
// as a ParamTable and is passed on unchanged.
class ScriptSendMessageListener final : public IMSendMessageListener {
public:
    explicit ScriptSendMessageListener(Lua::Table table) : script_(std::move(table)) {}

    void OnSent(const ParamTable& message) override { script_.Call("OnSent", message); }

private:
    ScriptListener script_;
};

// Used in place of CallbackOf because the conversation records must become tables before the
// script is called. The lambda captures fn by value, since it runs after this function has
// returned.
ZendriIM::ConversationsCallback ConversationList(const FunctionArg& arg) {
    ScriptFunction fn = Share(arg);
    // Without a script function the result is an empty callback, so the chat module can see that
    // there is none. A lambda around a null fn would look like a real callback and fail when
    // called.
    if (!fn) return nullptr;
    return [fn](std::vector<IMConversationInfo> list) { fn->Call(TablesOf(list)); };
}

// Follows the same pattern as ConversationList, but the group record builds its own table through
// ToTable.
ZendriIM::GroupInfoCallback GroupInfo(const FunctionArg& arg) {
    ScriptFunction fn = Share(arg);
    if (!fn) return nullptr;
    return [fn](IMGroupInfo group) { fn->Call(group.ToTable()); };
}

// Binds starting, hiding and sharing the chat, its settings, and the two listener kinds. Where a
// script may leave out an argument, the lambda takes an optional and fills in the default, because
// C++ default arguments are not part of a function pointer's type.
void BindChat(Lua::Class<ZendriIM>& im) {
    using Z = ZendriIM;
    im.staticFunction("Initialize",
                      [](TableArg listener) {
                          // The listener object and its life come from the same table, so the chat
                          // module can tie its calls to the script environment that owns the
                          // table.
                          Z::Initialize(FromScript<ScriptIMCallback>(listener), LifeOf(listener));
                      })
        .staticFunction("VersionNumber", &Z::VersionNumber)
        .staticFunction("SetFunctionConfig",
                        [](const std::shared_ptr<IMSetting>& config) {
                            // The function takes a reference, so a null config can't be passed on;
                            // the call then does nothing and the settings stay as they were.
                            if (config) Z::SetFunctionConfig(*config);
                        })
        .staticFunction("StartChat",
                        [](FunctionArg fn, std::optional<bool> animated) {
                            // StartChat is registered twice and the forms differ in their
                            // arguments: StartChat(fn, true) opens the chat in general,
                            // StartChat(id, type, fn) opens it for one target. With animated left
                            // out, StartChat(fn) passes false.
                            Z::StartChat(CallbackOf<bool>(fn), animated.value_or(false),
                                         LifeOf(fn));
                        })
        .staticFunction("StartChat",
                        [](const std::string& targetId, ChatType type, FunctionArg fn) {
                            // This form has no animated argument, so a script can't choose it
                            // here.
                            Z::StartChat(targetId, type, CallbackOf<bool>(fn), LifeOf(fn));
                        })
        .staticFunction("HideChat",
                        [](FunctionArg fn, std::optional<bool> animated) {
                            Z::HideChat(CallbackOf<bool>(fn), animated.value_or(false), LifeOf(fn));
                        })
        .staticFunction("DestroyChat", &Z::DestroyChat)
        .staticFunction("ShareChat",
                        [](FunctionArg fn, Conversations list) {
                            // The tables go on as the script wrote them, without becoming
                            // IMConversationInfo. A list left out becomes an empty one.
                            Z::ShareChat(CallbackOf<std::string, ChatType>(fn),
                                         list.value_or(std::vector<ParamTable>{}), LifeOf(fn));
                        })
        .staticFunction("SendParsedMessageContent",
                        [](const std::string& targetId, int32_t messageId, int64_t messageUid,
                           std::optional<std::shared_ptr<IMParsedMessageContent>> content) {
                            // Content has two ways to be absent, no argument or a null pointer,
                            // and both reach the chat module as a null pointer.
                            Z::SendParsedMessageContent(targetId, messageId, messageUid,
                                                        content.value_or(nullptr));
                        })
        .staticFunction("Offline", &Z::Offline)
        .staticFunction("RegisterSendMessageListener",
                        [](TableArg listener) {
                            // Built like the Initialize listener: object and life both come from
                            // the table passed in.
                            Z::RegisterSendMessageListener(
                                FromScript<ScriptSendMessageListener>(listener), LifeOf(listener));
                        })
        .staticFunction("UnregisterSendMessageListener", &Z::UnregisterSendMessageListener)
        .staticFunction("ShowToast", &Z::ShowToast);
}

// Binds the assistant, sharing, friend, blacklist and group functions, along with some view
// settings. The types given to CallbackOf are the arguments the script function receives, in that
// order, so they must match the callback type of the function called.
void BindSocial(Lua::Class<ZendriIM>& im) {
    using Z = ZendriIM;
    im.staticFunction("SetGameAssistantConfig",
                      [](const std::string& icon, const std::string& label, FunctionArg fn) {
                          Z::SetGameAssistantConfig(icon, label, CallbackOf<std::string>(fn),
                                                    LifeOf(fn));
                      })
        .staticFunction(
            "SetGameAssistantConversations",
            [](const std::vector<ParamTable>& infos) {
                // The record carries nothing yet: one per element.
                Z::SetGameAssistantConversations(std::vector<GameAssistantInfo>(infos.size()));
            })
        .staticFunction(
            "SendShareMessage",
            [](const std::string& targetId, ChatType chatType, IMShareType shareType,
               int32_t bizType, const std::string& content, bool isTop, FunctionArg fn) {
                // The script function gets three values: a bool followed by two strings.
                Z::SendShareMessage(targetId, chatType, shareType, bizType, content, isTop,
                                    CallbackOf<bool, std::string, std::string>(fn), LifeOf(fn));
            })
        .staticFunction("IsMute", &Z::IsMute)
        .staticFunction("SetShowExpandSwitch", &Z::SetShowExpandSwitch)
        .staticFunction("SetAlpha", &Z::SetAlpha)
        .staticFunction("SetBlurRadius", &Z::SetBlurRadius)
        .staticFunction("GetLatestMessages", &Z::GetLatestMessages)
        .staticFunction("SetTempAddress", &Z::SetTempAddress)
        .staticFunction(
            "GetConversationListAsync",
            [](FunctionArg fn) { Z::GetConversationListAsync(ConversationList(fn), LifeOf(fn)); })
        .staticFunction("SetCurrentConversation", &Z::SetCurrentConversation)
        .staticFunction("SetNeedCurrentConversationUnread", &Z::SetNeedCurrentConversationUnread)
        .staticFunction("IsFriend", &Z::IsFriend)
        .staticFunction("AddFriend",
                        [](const std::string& id, FunctionArg fn) {
                            // The script gets a single int32 as the result, not a bool;
                            // DeleteFriend below does the same.
                            Z::AddFriend(id, CallbackOf<int32_t>(fn), LifeOf(fn));
                        })
        .staticFunction("DeleteFriend",
                        [](const std::string& id, FunctionArg fn) {
                            Z::DeleteFriend(id, CallbackOf<int32_t>(fn), LifeOf(fn));
                        })
        .staticFunction("GetFriendList", &Z::GetFriendList)
        .staticFunction("RegisterFriendUpdatedEvent",
                        [](FunctionArg fn) {
                            // A list of strings needs no record conversion, so CallbackOf is
                            // enough here, unlike for the conversation list and the group info.
                            Z::RegisterFriendUpdatedEvent(CallbackOf<std::vector<std::string>>(fn),
                                                          LifeOf(fn));
                        })
        .staticFunction("UnregisterFriendUpdatedEvent", &Z::UnregisterFriendUpdatedEvent)
        .staticFunction("GetBlacklist", &Z::GetBlacklist)
        .staticFunction("SetOrCancelBlacklist",
                        [](const std::string& id, bool isBlacklisted, FunctionArg fn) {
                            Z::SetOrCancelBlacklist(id, isBlacklisted, CallbackOf<std::string>(fn),
                                                    LifeOf(fn));
                        })
        .staticFunction("RegisterBlacklistUpdatedEvent",
                        [](FunctionArg fn) {
                            Z::RegisterBlacklistUpdatedEvent(
                                CallbackOf<std::vector<std::string>>(fn), LifeOf(fn));
                        })
        .staticFunction("UnregisterBlacklistUpdatedEvent", &Z::UnregisterBlacklistUpdatedEvent)
        .staticFunction(
            "RegisterGroupInfoUpdatedEvent",
            [](FunctionArg fn) { Z::RegisterGroupInfoUpdatedEvent(GroupInfo(fn), LifeOf(fn)); })
        .staticFunction("UnregisterGroupInfoUpdatedEvent", &Z::UnregisterGroupInfoUpdatedEvent);
}

// Binds the marquee functions and two general ones. All but GetResourceRootPath are bound
// directly.
void BindMarquee(Lua::Class<ZendriIM>& im) {
    using Z = ZendriIM;
    im.staticFunction("SetMarqueeConfig", &Z::SetMarqueeConfig)
        .staticFunction("AddMarqueeMessages", &Z::AddMarqueeMessages)
        .staticFunction("HideMarquee", &Z::HideMarquee)
        .staticFunction("ShowMarquee", &Z::ShowMarquee)
        .staticFunction("ClearMarquee", &Z::ClearMarquee)
        .staticFunction("SetGameUid", &Z::SetGameUid)
        .staticFunction("GetResourceRootPath", [](int32_t type) {
            // ResourceType is not among the enums registered for scripts in
            // ChatRecordBindings.cpp, so scripts pass a number. It is cast without a range check.
            return Z::GetResourceRootPath(static_cast<ResourceType>(type));
        });
}

}  // namespace

// Scripts also need RegisterChatRecordBindings, which supplies the classes they use to build the
// IMSetting and IMParsedMessageContent arguments taken here.
void RegisterChatModuleBindings(Lua::Env& env) {
    Lua::Class<ZendriIM> im(env, "Zendri.SDK.IM.ZendriIM");
    // The three helpers bind different names, so their order among themselves doesn't matter. Both
    // StartChat forms are added in BindChat.
    BindChat(im);
    BindSocial(im);
    BindMarquee(im);
}

/*
 * Puts the chat component within reach of Lua under the name IMCallBack. Handlers whose parameters
 * Lua can supply are bound by member pointer, while those taking conversations or messages go
 * through lambdas that rebuild the typed records from script tables first. A script can therefore
 * raise a chat event itself, and it runs the same handler the chat module calls. The registration
 * function at the end names the class, sets its base, then adds the script-facing members and the
 * listener events.
 */
#include "sdk/game/IMCallBackBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/game/IMCallBack.h"
#include "sdk/modules/im/IMMessage.h"

namespace {

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;
using Chat = IMCallBack;
using Tables = std::vector<ParamTable>;

// The scripts hand chat events over in the forms the SDK sends them.
IMConversationInfo ConversationOf(const ParamTable& table) {
    // A table that FromJson can't read becomes a default conversation, not an error, so the
    // handler still runs and must cope with empty fields.
    return IMConversationInfo::FromJson(ParamValue(table)).value_or(IMConversationInfo{});
}

// Keeps order and count: three tables with an unreadable second one give three records, the second
// of them default.
std::vector<IMConversationInfo> ConversationsOf(const Tables& tables) {
    std::vector<IMConversationInfo> conversations;
    conversations.reserve(tables.size());
    for (const ParamTable& table : tables) conversations.push_back(ConversationOf(table));
    return conversations;
}

// A message as the SDK sends it: name and contents as Base64.
IMMessage MessageOf(const ParamTable& table) {
    IMMessage message;
    message.TargetId = ReadText(table["targetId"]);
    // Content, origin content and name go through setters because they arrive encoded; targetId
    // and bizType are stored just as read.
    message.SetContent(ReadText(table["content"]));
    message.SetOriginContent(ReadText(table["originContent"]));
    message.SetName(ReadText(table["name"]));
    // Filled in place, so the field's own type selects the conversion; nothing here checks that
    // the value was usable.
    Core::detail::FromParam(table["conversationType"], message.ChatUIType);
    message.BizType = ReadText(table["bizType"]);
    message.Timestamp = ReadInt64(table["timestamp"]);
    // Must stay a 64-bit read, matching the listener interface: an id above 2147483647 doesn't fit
    // in 32 bits.
    message.MessageUid = ReadInt64(table["messageUid"]);
    return message;
}

void BindScriptMembers(Lua::Class<Chat>& chat) {
    // The lambda reads Instance on each access, so scripts see the component alive at that moment
    // and not the one present at binding time. OnSelectedMessageItem is bound through two lambdas
    // because a bare member pointer to an overloaded name would be ambiguous.
    chat.staticProperty("Instance", [] { return Chat::Instance.Get(); })
        .property("FuncMessageContentParser", &Chat::FuncMessageContentParser)
        .method("Init", &Chat::Init)
        .method("RegisterSetGameSupportListener", &Chat::RegisterSetGameSupportListener)
        .method("GetConversationList", &Chat::GetConversationList)
        .method("OnGetConversationList",
                [](Chat& self, const Tables& conversations) {
                    // The converted vector is a temporary that dies when the call returns, so the
                    // handler has to copy whatever it keeps.
                    self.OnGetConversationList(ConversationsOf(conversations));
                })
        .method("SendShare", &Chat::SendShare)
        .method("ShareChatUI", &Chat::ShareChatUI)
        .method("OnShareNoticeCompleted", &Chat::OnShareNoticeCompleted)
        .method("TabSetIMPushSwitch", &Chat::TabSetIMPushSwitch)
        .method("TabGetIMPushSwitch", &Chat::TabGetIMPushSwitch)
        .staticFunction("StartChat", &Chat::StartChat)
        .staticFunction("StartChatToTarget", &Chat::StartChatToTarget)
        .staticFunction("HideChat", &Chat::HideChat)
        .method("OnParsedMessageContent", &Chat::OnParsedMessageContent)
        .method("OnSelectedMessageItem",
                [](Chat& self, const std::string& content) { self.OnSelectedMessageItem(content); })
        .method("OnSelectedMessageItem",
                [](Chat& self, const ParamTable& content) { self.OnSelectedMessageItem(content); });
}

void BindListenerMembers(Lua::Class<Chat>& chat) {
    chat.method("OnInitCompleted", &Chat::OnInitCompleted)
        .method("OnInitFailed", &Chat::OnInitFailed)
        .method("OnPrepared", &Chat::OnPrepared)
        .method("OnUnreadMessageCountChanged", &Chat::OnUnreadMessageCountChanged)
        .method("OnReceivedLastMessages",
                [](Chat& self, bool hasMentioned, const Tables& tables) {
                    // An empty list still reaches the handler, as an empty vector along with
                    // hasMentioned. The vector lives for this call alone.
                    std::vector<IMMessage> messages;
                    messages.reserve(tables.size());
                    for (const ParamTable& table : tables) messages.push_back(MessageOf(table));
                    self.OnReceivedLastMessages(hasMentioned, messages);
                })
        .method("OnTappedPortrait", &Chat::OnTappedPortrait)
        .method("OnVisibleChanged", &Chat::OnVisibleChanged)
        .method(
            "OnSelectedConversation",
            [](Chat& self, const ParamTable& c) { self.OnSelectedConversation(ConversationOf(c)); })
        .method(
            "OnConversationAdded",
            [](Chat& self, const ParamTable& c) { self.OnConversationAdded(ConversationOf(c)); })
        .method(
            "OnConversationRemoved",
            [](Chat& self, const ParamTable& c) { self.OnConversationRemoved(ConversationOf(c)); })
        .method("OnParseMessageContentCallbackV2", &Chat::OnParseMessageContentCallbackV2)
        .method("OnDidSelectMessageItemCallbackV2", &Chat::OnDidSelectMessageItemCallbackV2)
        .method("OnUnreadCountInfoChanged", &Chat::OnUnreadCountInfoChanged)
        .method("OpenGamePage", &Chat::OpenGamePage);
}

}  // namespace

void RegisterIMCallBackBindings(Lua::Env& env) {
    // Takes no environment, unlike the class builder below, which writes into the one passed in;
    // each new environment needs its own call of this function.
    Lua::RegisterEngineClass<Chat>();
    Lua::Class<Chat> chat(env, "IMCallBack");
    chat.base<Orvel::Component>();
    BindScriptMembers(chat);
    BindListenerMembers(chat);
}

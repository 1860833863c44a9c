/*
 * Turns chat calls into named requests with a parameter table and turns the SDK's answers back
 * into typed callbacks. A request that expects an answer first stores a record under a callback
 * key and then sends that key along; the record holds a parser, the callback and the life it
 * depends on. Requests with an immediate result read it from the returned table instead.
 * Initialize stores the listener's records under a fixed set of keys, which Offline removes again.
 * State shared between calls is the current listener and the callback registry, and most keys are
 * fixed, so calls to the same operation share one slot.
 */
#include "sdk/modules/im/ZendriIM.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/Debug.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/modules/AnswerRecords.h"
#include "sdk/modules/im/Counter.h"

namespace Zendri::SDK::IM {

namespace {

// The chat module's fixed callback keys.
namespace Key {
// Some keys are sent with their request as "callback", such as 2323 for StartChat. The listener's
// keys, such as 2308 for InitCompleted, are not sent from here at all, so these numbers must agree
// with the ones the SDK uses.
constexpr int32_t UnreadMessageCountChanged = 1302;
constexpr int32_t ReceivedLastMessages = 1303;
constexpr int32_t TappedPortrait = 1304;
constexpr int32_t ShareChat = 1305;
constexpr int32_t VisibleChanged = 1306;
constexpr int32_t ConversationList = 1320;
constexpr int32_t UnreadCountInfoChanged = 1325;
constexpr int32_t SelectedConversation = 2307;
constexpr int32_t InitCompleted = 2308;
constexpr int32_t InitFailed = 2309;
constexpr int32_t SendMessage = 2310;
constexpr int32_t ConversationAdded = 2311;
constexpr int32_t ConversationRemoved = 2312;
constexpr int32_t ShareMessage = 2313;
constexpr int32_t GameAssistantClick = 2314;
constexpr int32_t ParseMessageContent = 2315;
constexpr int32_t DidSelectMessageItem = 2316;
constexpr int32_t Prepared = 2317;
constexpr int32_t AddFriend = 2318;
constexpr int32_t FriendUpdated = 2319;
constexpr int32_t BlacklistUpdated = 2320;
constexpr int32_t DeleteFriend = 2321;
constexpr int32_t GroupInfoUpdated = 2322;
constexpr int32_t StartChat = 2323;
constexpr int32_t HideChat = 2324;
constexpr int32_t StartDetailChat = 2325;
constexpr int32_t OpenGamePage = 2326;
}  // namespace Key

// Every request of the module passes through here. The returned table is the immediate answer; an
// answer that comes later goes to the record stored under the request's key.
ParamTable Send(const char* method, ParamValue params = {}) {
    return NativeAgentManager::CallNative(ZendriIM::kModule, method, std::move(params));
}

// The newer requests send the type as its number, the older ones as the name given by the next
// function. An unnamed value such as 7 stays 7 here but becomes "Single" there.
int32_t Number(ChatType type) {
    return static_cast<int32_t>(type);
}

const char* Name(ChatType type) {
    return type == ChatType::Group ? "Group" : "Single";
}

void Remove(int32_t key) {
    NativeAgentManager::Instance().RemoveNativeCallback(key);
}

// Clears the listener's keys only; records of single requests and of the separately registered
// events stay.
void RemoveListenerKeys() {
    for (const int32_t key : ZendriIM::ListenerKeys()) Remove(key);
}

// Replace pattern: the key's earlier records go, this one stays as said.
void Replace(int32_t key, CallMethodInfoPtr record, bool once) {
    // Set before the record is handed over, because the move on the next line leaves this pointer
    // empty. With once false the record goes on answering after its first answer.
    record->OnceCall = once;
    ReplaceCallback(key, std::move(record));
}

// Used by the requests that show or hide the chat. The parser fills the flag from the answer's
// "success" field and the callback then receives it; the life decides how long the callback may
// still be served.
CallMethodInfoPtr SuccessRecord(ZendriIM::SuccessCallback callback, ScriptLife life) {
    return LivingRecord<bool>(
        std::move(life),
        [](const ParamTable* info, bool& success) { success = ParsedFlag(Field(info, "success")); },
        std::move(callback));
}

// The counterpart for the friend requests, whose answer is a number in "code".
CallMethodInfoPtr CodeRecord(ZendriIM::CodeCallback callback, ScriptLife life) {
    return LivingRecord<int32_t>(
        std::move(life),
        [](const ParamTable* info, int32_t& code) { code = ParsedInt(Field(info, "code")); },
        std::move(callback));
}

// A value that is a JSON array, or a JSON text holding one; nothing reads as
// an empty list.
ParamList ListOf(const ParamValue& value) {
    if (value.IsNull()) return {};
    if (const ParamList* list = value.Get<ParamList>()) return *list;
    if (const std::string* text = value.Get<std::string>()) {
        // Kept in a named variable because the list pointer below points into it; the return then
        // copies the list out. Text that decodes to something other than an array falls through to
        // the error at the end.
        const ParamValue decoded = BridgeJson::Read(*text);
        if (const ParamList* list = decoded.Get<ParamList>()) return *list;
    }
    throw std::invalid_argument(std::string("a list was expected, not a ") + value.TypeName());
}

std::vector<std::string> TextList(const ParamValue& value) {
    std::vector<std::string> texts;
    for (const ParamValue& item : ListOf(value)) {
        const std::string* text = item.Get<std::string>();
        // All or nothing: ["a", 5] throws instead of giving a list with only "a", so a caller does
        // not mistake a partial list for the full one.
        if (!text) throw std::invalid_argument("every element of the list must be a text");
        texts.push_back(*text);
    }
    return texts;
}

// The field name is captured as a bare pointer and used when an answer arrives, so it must outlive
// the record. The callers pass string literals, which do.
CallMethodInfoPtr TextListRecord(const char* field, ZendriIM::TextListCallback callback,
                                 ScriptLife life) {
    return LivingRecord<std::vector<std::string>>(
        std::move(life),
        [field](const ParamTable* info, std::vector<std::string>& texts) {
            texts = TextList(Field(info, field));
        },
        std::move(callback));
}

IMConversationInfo ConversationOf(const ParamTable* info) {
    // A missing table and an object that cannot be read both give the default record, so the
    // listener is called either way.
    if (!info) return {};
    return IMConversationInfo::FromJson(ParamValue(*info)).value_or(IMConversationInfo{});
}

// Builds the list for the latest-messages event. An element that is not an object, or a text that
// is not valid Base64, throws and gives up the whole list, including the messages already read.
// The conversation type is the one field whose failure is tolerated.
std::vector<IMMessage> MessagesOf(const ParamTable* info) {
    std::vector<IMMessage> messages;
    for (const ParamValue& item : ListOf(Field(info, "messages"))) {
        const ParamTable* element = AsTable(item);
        if (!element) throw std::invalid_argument("a message must be a key-value object");
        IMMessage message;
        message.TargetId = ReadText((*element)["targetId"]);
        message.SetContent(ReadText((*element)["content"]));
        message.SetOriginContent(ReadText((*element)["originContent"]));
        message.SetName(ReadText((*element)["name"]));
        // A bad type is logged and the message keeps its default, Single, so one odd field does
        // not cost the player the other messages. The number is cast without checking that it is a
        // defined type.
        try {
            message.ChatUIType =
                static_cast<ChatType>(ReadInteger<int16_t>((*element)["conversationType"]));
        } catch (const std::exception&) {
            Orvel::Debug::LogError("解析聊天类型错误");
        }
        message.Timestamp = ReadInt64((*element)["timestamp"]);
        message.BizType = ReadText((*element)["bizType"]);
        message.MessageUid = ReadInt64((*element)["messageUid"]);
        messages.push_back(std::move(message));
    }
    return messages;
}

// Names must match in exact letter case, unlike those of ChatType. "FriendEntry" and "1" both give
// FriendEntry; "friendentry" is neither a known name nor a number and gives Unknow. A number
// without a name, such as 7, is passed on as it is.
GamePageScene SceneOf(const std::string& text) {
    if (text == "Unknow") return GamePageScene::Unknow;
    if (text == "FriendEntry") return GamePageScene::FriendEntry;
    try {
        return static_cast<GamePageScene>(ReadInt(ParamValue(text)));
    } catch (const std::exception&) {
        return GamePageScene::Unknow;
    }
}

// Does not let a parse error out, so a page request still reaches the listener. Arguments that are
// not an object become an empty table while the scene is kept.
void ReadGamePage(const ParamTable* info, GamePageScene& scene, ParamTable& args) {
    try {
        scene = SceneOf(TextForm(Field(info, "page")));
        const ParamTable* table = AsTable(Field(info, "args"));
        args = table ? *table : ParamTable{};
    } catch (const std::exception&) {
        // Both outputs are reset together, because the scene may already have been set when
        // reading the arguments failed.
        scene = GamePageScene::Unknow;
        args = ParamTable{};
    }
}

// The listener the records of one Initialize serve: held weakly, or kept for
// a life given.
struct Bound {
    // The reference that is used for calls. It does not prolong the listener's life.
    std::weak_ptr<IIMCallback> listener;
    // Not read anywhere; it exists to own. Each record's action copies this struct, so a listener
    // given with a life stays alive as long as one of those records does. It is null when the
    // caller's own share should decide.
    std::shared_ptr<IIMCallback> keep;

    // The result is an owning pointer, so the listener cannot be destroyed in the middle of the
    // call even if its last other owner lets go. Null means it is already gone.
    std::shared_ptr<IIMCallback> Get() const { return listener.lock(); }
};

// Stores one listener record. T lists the values that parse fills from the event's table and that
// call then receives after the listener. The key, the parser's outputs and the operation's
// arguments must agree in order and type; a gone listener makes the event do nothing.
template <class... T, class Parse, class Call>
void Listen(int32_t key, const Bound& bound, const ScriptLife& life, Parse parse, Call call) {
    // Events without values take the record form that has no parser, so the parse argument goes
    // unused in this branch.
    if constexpr (sizeof...(T) == 0) {
        AddListenerCallback(key, LivingRecord(life, [bound, call] {
                                if (const auto listener = bound.Get()) call(*listener);
                            }));
    } else {
        AddListenerCallback(key,
                            LivingRecord<T...>(life, std::move(parse), [bound, call](T... values) {
                                if (const auto listener = bound.Get()) call(*listener, values...);
                            }));
    }
}

// The three conversation events differ only in key and operation. The operation comes as a member
// pointer, and calling through it still reaches the override in the listener's class.
void RegisterConversationListener(int32_t key, const Bound& bound, const ScriptLife& life,
                                  void (IIMCallback::*operation)(const IMConversationInfo&)) {
    Listen<IMConversationInfo>(
        key, bound, life,
        [](const ParamTable* info, IMConversationInfo& conversation) {
            conversation = ConversationOf(info);
        },
        [operation](IIMCallback& listener, const IMConversationInfo& conversation) {
            (listener.*operation)(conversation);
        });
}

// Registers the fourteen keys that ListenerKeys names, and the two must stay in step. A key added
// only here would not be removed by Initialize or Offline, so a second Initialize would leave the
// previous listener's record beside the new one.
void RegisterListenerRecords(const Bound& bound, const ScriptLife& life) {
    // Placeholder for events that carry no values; Listen does not call it.
    const auto none = [](const ParamTable*) {};
    Listen(Key::InitCompleted, bound, life, none,
           [](IIMCallback& listener) { listener.OnInitCompleted(); });
    Listen<std::string, std::string>(
        Key::InitFailed, bound, life,
        [](const ParamTable* info, std::string& code, std::string& message) {
            code = TextForm(Field(info, "code"));
            message = TextForm(Field(info, "errmsg"));
        },
        [](IIMCallback& listener, const std::string& code, const std::string& message) {
            listener.OnInitFailed(code, message);
        });
    Listen<int32_t>(
        Key::UnreadMessageCountChanged, bound, life,
        [](const ParamTable* info, int32_t& count) { count = ReadInt(Field(info, "count")); },
        [](IIMCallback& listener, int32_t count) { listener.OnUnreadMessageCountChanged(count); });
    // The flag is read before the messages. If one message cannot be read, parsing throws before
    // both values are complete, so no shortened list is made.
    Listen<bool, std::vector<IMMessage>>(
        Key::ReceivedLastMessages, bound, life,
        [](const ParamTable* info, bool& hasMentioned, std::vector<IMMessage>& messages) {
            hasMentioned = ReadFlag(Field(info, "hasMentioned"));
            messages = MessagesOf(info);
        },
        [](IIMCallback& listener, bool hasMentioned, const std::vector<IMMessage>& messages) {
            listener.OnReceivedLastMessages(hasMentioned, messages);
        });
    Listen<std::string, std::string>(
        Key::TappedPortrait, bound, life,
        [](const ParamTable* info, std::string& gameUid, std::string& serverId) {
            gameUid = ReadText(Field(info, "gameUid"));
            serverId = ReadText(Field(info, "serverId"));
        },
        [](IIMCallback& listener, const std::string& gameUid, const std::string& serverId) {
            listener.OnTappedPortrait(gameUid, serverId);
        });
    Listen<bool>(
        Key::VisibleChanged, bound, life,
        [](const ParamTable* info, bool& visible) { visible = ReadFlag(Field(info, "visible")); },
        [](IIMCallback& listener, bool visible) { listener.OnVisibleChanged(visible); });
    RegisterConversationListener(Key::SelectedConversation, bound, life,
                                 &IIMCallback::OnSelectedConversation);
    RegisterConversationListener(Key::ConversationAdded, bound, life,
                                 &IIMCallback::OnConversationAdded);
    RegisterConversationListener(Key::ConversationRemoved, bound, life,
                                 &IIMCallback::OnConversationRemoved);
    // The message id and the unique id are separate numbers of different width, 32 and 64 bits. A
    // script that answers with a card passes both back through SendParsedMessageContent.
    Listen<std::string, std::string, int32_t, int64_t>(
        Key::ParseMessageContent, bound, life,
        [](const ParamTable* info, std::string& content, std::string& sender, int32_t& messageId,
           int64_t& messageUid) {
            content = ReadText(Field(info, "content"));
            sender = ReadText(Field(info, "sender"));
            messageId = ReadInt(Field(info, "messageId"));
            messageUid = ReadInt64(Field(info, "messageUid"));
        },
        [](IIMCallback& listener, const std::string& content, const std::string& sender,
           int32_t messageId, int64_t messageUid) {
            listener.OnParseMessageContentCallbackV2(content, sender, messageId, messageUid);
        });
    Listen<std::string, int32_t, int64_t, int32_t>(
        Key::DidSelectMessageItem, bound, life,
        [](const ParamTable* info, std::string& content, int32_t& messageId, int64_t& messageUid,
           int32_t& bizType) {
            content = ReadText(Field(info, "content"));
            messageId = ReadInt(Field(info, "messageId"));
            messageUid = ReadInt64(Field(info, "messageUid"));
            bizType = ReadInt(Field(info, "gameBizType"));
        },
        [](IIMCallback& listener, const std::string& content, int32_t messageId, int64_t messageUid,
           int32_t bizType) {
            listener.OnDidSelectMessageItemCallbackV2(content, messageId, messageUid, bizType);
        });
    Listen(Key::Prepared, bound, life, none, [](IIMCallback& listener) { listener.OnPrepared(); });
    // The whole table is passed on without interpretation, so new fields reach the listener
    // without a change here. An event without a table gives an empty one.
    Listen<ParamTable>(
        Key::UnreadCountInfoChanged, bound, life,
        [](const ParamTable* info, ParamTable& table) { table = info ? *info : ParamTable{}; },
        [](IIMCallback& listener, const ParamTable& table) {
            listener.OnUnreadCountInfoChanged(table);
        });
    Listen<GamePageScene, ParamTable>(
        Key::OpenGamePage, bound, life, ReadGamePage,
        [](IIMCallback& listener, GamePageScene scene, const ParamTable& args) {
            listener.OpenGamePage(scene, args);
        });
}

}  // namespace

// Built on the first call and shared from then on, so the returned reference stays valid. It holds
// only what Initialize registers; keys such as SendMessage and FriendUpdated have their own
// unregister functions.
const std::vector<int32_t>& ZendriIM::ListenerKeys() {
    static const std::vector<int32_t> keys = {
        Key::InitCompleted,          Key::InitFailed,           Key::UnreadMessageCountChanged,
        Key::ReceivedLastMessages,   Key::TappedPortrait,       Key::VisibleChanged,
        Key::SelectedConversation,   Key::ConversationAdded,    Key::ConversationRemoved,
        Key::ParseMessageContent,    Key::DidSelectMessageItem, Key::Prepared,
        Key::UnreadCountInfoChanged, Key::OpenGamePage};
    return keys;
}

// Makes this listener the current one and puts its records in place of those of the previous
// Initialize. With a life given, the records own the listener and the life ends them; without one,
// the listener is held weakly and its own existence serves as the life.
void ZendriIM::Initialize(std::shared_ptr<IIMCallback> callback, ScriptLife life) {
    // Whether to own the listener is decided from the life the caller gave, before the next line
    // replaces an unbound one. Deciding afterwards could make the records own the very object
    // whose end they wait for.
    Bound bound{callback, life.IsBound() ? callback : nullptr};
    if (!life.IsBound()) life = ScriptLife(std::weak_ptr<const void>(callback));
    _callback = {callback, life};
    Send("vrk_initIMSDK");
    // The old records go before the new ones are added, since adding does not clear a key by
    // itself.
    RemoveListenerKeys();
    RegisterListenerRecords(bound, life);
}

std::shared_ptr<IIMCallback> ZendriIM::CurrentListener() {
    // The life is checked first: a listener object that still exists is no longer reported once
    // its life is over.
    if (_callback.life.Ended()) return nullptr;
    return _callback.listener.lock();
}

void ZendriIM::SetFunctionConfig(const IMSetting& config) {
    // Copies only the base table. Nothing is lost, because IMSetting adds typed access and
    // constants but no data of its own.
    Send("vrk_setFunctionConfig", ParamTable(config));
}

void ZendriIM::StartChat(SuccessCallback callback, bool animated, ScriptLife life) {
    // The record is stored before the request is sent, so an answer that arrives during the call
    // finds it. Without a callback the key is still sent and a record from an earlier call stays
    // in place.
    if (callback)
        Replace(Key::StartChat, SuccessRecord(std::move(callback), std::move(life)), false);
    Send("vrk_startChat", ParamTable{{"animated", animated}, {"callback", Key::StartChat}});
}

void ZendriIM::StartChat(const std::string& targetId, ChatType type, SuccessCallback callback,
                         ScriptLife life) {
    if (callback)
        Replace(Key::StartDetailChat, SuccessRecord(std::move(callback), std::move(life)), false);
    // Opens one conversation, with its own key apart from the plain StartChat. The type goes out
    // as a number, 1 for a group, whereas the older overload sends "Group".
    Send("vrk_startDetailChatUI",
         ParamTable{
             {"targetId", targetId}, {"type", Number(type)}, {"callback", Key::StartDetailChat}});
}

void ZendriIM::HideChat(SuccessCallback callback, bool animated, ScriptLife life) {
    if (callback)
        Replace(Key::HideChat, SuccessRecord(std::move(callback), std::move(life)), false);
    Send("vrk_hideChat", ParamTable{{"animated", animated}, {"callback", Key::HideChat}});
}

void ZendriIM::DestroyChat() {
    Send("vrk_destroyChatUI");
}

void ZendriIM::ShareChat(ConversationSelected conversationSelectedCallback,
                         const std::vector<ParamTable>& shareConversationList, ScriptLife life) {
    // Without a callback the choice could not be reported, so the share window is not opened at
    // all.
    if (!conversationSelectedCallback) return;
    Replace(Key::ShareChat,
            LivingRecord<std::string, ChatType>(
                std::move(life),
                [](const ParamTable* info, std::string& targetId, ChatType& type) {
                    targetId = ReadText(Field(info, "targetId"));
                    // The field is first turned into text and then read as a ChatType, so the
                    // number 1 and the names "Group" and "group" all give Group.
                    Core::detail::FromParam(ParamValue(TextForm(Field(info, "conversationType"))),
                                            type);
                },
                std::move(conversationSelectedCallback)),
            false);
    Send("vrk_shareChatUI",
         ParamTable{{"conversations", shareConversationList}, {"callback", Key::ShareChat}});
}

void ZendriIM::SendParsedMessageContent(
    const std::string& targetId, int32_t messageId, int64_t messageUid,
    const std::shared_ptr<const IMParsedMessageContent>& parsedMessageContent) {
    // A missing card or target drops the request silently. The older parsedMessageContent
    // overloads do no such check.
    if (!parsedMessageContent || targetId.empty()) return;
    // The message id travels as text, the unique id as a number. The status is sent as a field of
    // its own because the card's JSON leaves out Valid; a valid card therefore still sends 0 here.
    Send("vrk_parsedMessageContent",
         ParamTable{{"messageId", std::to_string(messageId)},
                    {"showContent", parsedMessageContent->ToJson()},
                    {"messageUid", messageUid},
                    {"targetId", targetId},
                    {"status", static_cast<int32_t>(parsedMessageContent->Status)}});
}

// Removes the local records before the SDK is told to go offline, so events raised by that last
// request no longer reach the listener. Records of single requests, such as a waiting
// ConversationList, are not touched.
void ZendriIM::Offline() {
    RemoveListenerKeys();
    UnregisterSendMessageListener();
    UnregisterFriendUpdatedEvent();
    UnregisterBlacklistUpdatedEvent();
    UnregisterGroupInfoUpdatedEvent();
    Send("vrk_offline");
}

void ZendriIM::RegisterSendMessageListener(std::shared_ptr<IMSendMessageListener> listener,
                                           ScriptLife life) {
    // A null listener changes nothing; the one registered earlier goes on receiving messages.
    if (!listener) return;
    // Kept by the record for a life given; otherwise the caller's share decides.
    std::shared_ptr<IMSendMessageListener> keep = life.IsBound() ? listener : nullptr;
    // As in Initialize, ownership is settled before an unbound life is replaced by one that
    // follows the listener itself.
    if (!life.IsBound()) life = ScriptLife(std::weak_ptr<const void>(listener));
    std::weak_ptr<IMSendMessageListener> weak = listener;
    // One key and a replacing record mean a single send listener at a time: a second registration
    // displaces the first. The owning pointer in the action is not used for calls; it only keeps
    // the listener alive.
    Replace(Key::SendMessage,
            LivingRecord<ParamTable>(
                std::move(life),
                [](const ParamTable* info, ParamTable& message) {
                    message = info ? *info : ParamTable{};
                },
                [weak, keep = std::move(keep)](const ParamTable& message) {
                    if (const auto target = weak.lock()) target->OnSent(message);
                }),
            false);
    Send("vrk_registerSendMessageListener");
}

void ZendriIM::UnregisterSendMessageListener() {
    // The record goes first, so a message reported while the SDK handles the request below finds
    // no listener.
    Remove(Key::SendMessage);
    Send("vrk_unRegisterSendMessageListener");
}

void ZendriIM::ShowToast(const std::string& content) {
    Send("vrk_showAppStyleToast", ParamTable{{"content", content}});
}

void ZendriIM::SetGameAssistantConfig(const std::string& icon, const std::string& label,
                                      GameAssistantClick onClickCallback, ScriptLife life) {
    // The icon and label are sent with or without a click callback. The record is not limited to
    // one call, since the player can tap the entry repeatedly.
    if (onClickCallback)
        Replace(Key::GameAssistantClick,
                LivingRecord<std::string>(
                    std::move(life),
                    [](const ParamTable* info, std::string& params) {
                        params = ReadText(Field(info, "params"));
                    },
                    std::move(onClickCallback)),
                false);
    Send("vrk_setGameAssistantConfig",
         ParamTable{{"icon", icon}, {"label", label}, {"callback", Key::GameAssistantClick}});
}

void ZendriIM::SetGameAssistantConversations(
    const std::vector<GameAssistantInfo>& gameAssistantInfos) {
    ParamList infos;
    // One element per entry, in order. The entries have no fields yet, so two of them are sent as
    // a list of two empty objects.
    for (const GameAssistantInfo& info : gameAssistantInfos) infos.emplace_back(info.ToTable());
    Send("vrk_setGameAssistantConversations", ParamTable{{"gameAssistantInfos", std::move(infos)}});
}

void ZendriIM::SendShareMessage(const std::string& targetId, ChatType chatType,
                                IMShareType shareType, int32_t bizType, const std::string& content,
                                bool isTop, ShareResult callback, ScriptLife life) {
    // The record serves one answer. As the key is shared, a second share made before the first
    // answer arrives replaces the first record, and the first callback is then not told.
    if (callback)
        Replace(Key::ShareMessage,
                LivingRecord<bool, std::string, std::string>(
                    std::move(life),
                    [](const ParamTable* info, bool& isSuc, std::string& code, std::string& msg) {
                        // Only a result that reads as exactly "1" counts as success; "0", "true"
                        // and an empty text all report failure. The code and message are passed on
                        // in both cases.
                        isSuc = ReadText(Field(info, "result")) == "1";
                        code = ReadText(Field(info, "code"));
                        msg = ReadText(Field(info, "msg"));
                    },
                    std::move(callback)),
                true);
    Send("vrk_sendShareMessage", ParamTable{{"targetId", targetId},
                                            {"conversationType", Number(chatType)},
                                            {"shareType", static_cast<int32_t>(shareType)},
                                            {"content", content},
                                            {"callback", Key::ShareMessage},
                                            {"bizType", bizType},
                                            {"isTop", isTop}});
}

bool ZendriIM::IsMute() {
    // Answered at once, without a callback key. The returned table is a temporary that lives until
    // the end of this statement, long enough for its field to be read.
    return ReadFlag(Send("vrk_getMuteStatus")["result"]);
}

void ZendriIM::SetShowExpandSwitch(bool isShow) {
    Send("vrk_setShowExpandSwitch", ParamTable{{"isShow", isShow}});
}

void ZendriIM::SetAlpha(double alpha) {
    Send("vrk_setAlpha", ParamTable{{"alpha", alpha}});
}

void ZendriIM::SetBlurRadius(double radius) {
    Send("vrk_setBlurRadius", ParamTable{{"radius", radius}});
}

void ZendriIM::GetLatestMessages(ChatType chatType, const std::string& targetId, int32_t count) {
    // A count of 0 or an empty target asks for nothing and is dropped; a negative count is sent as
    // given. There is no callback parameter: message lists reach the game through the listener's
    // OnReceivedLastMessages.
    if (count == 0 || targetId.empty()) return;
    Send("vrk_getLatestMessages",
         ParamTable{
             {"conversationType", Number(chatType)}, {"targetId", targetId}, {"count", count}});
}

void ZendriIM::SetTempAddress(const std::string& url) {
    Send("vrk_setTempAddress", ParamTable{{"address", url}});
}

// The newer list request, giving typed records. It uses the same key as GetConversationList, and
// records are added here without removing others, so both kinds can wait under it, each with its
// own parser for the answer.
void ZendriIM::GetConversationListAsync(ConversationsCallback callback, ScriptLife life) {
    if (!callback) return;
    AddOnceCallback(Key::ConversationList,
                    LivingRecord<std::vector<IMConversationInfo>>(
                        std::move(life),
                        [](const ParamTable* info, std::vector<IMConversationInfo>& list) {
                            for (const ParamValue& item : ListOf(Field(info, "conversations"))) {
                                // An element that yields no record is left out, so the list can be
                                // shorter than the answer.
                                if (auto record = IMConversationInfo::FromJson(item))
                                    list.push_back(std::move(*record));
                            }
                        },
                        std::move(callback)));
    Send("vrk_getConversationList", ParamTable{{"callback", Key::ConversationList}});
}

void ZendriIM::SetCurrentConversation(ChatType chatType, const std::string& targetId) {
    if (targetId.empty()) return;
    Send("vrk_setCurConversation", ParamTable{{"type", Number(chatType)}, {"targetId", targetId}});
}

void ZendriIM::SetNeedCurrentConversationUnread(bool isNeed) {
    Send("vrk_setNeedCurConversationUnread", ParamTable{{"isNeed", isNeed}});
}

IMFriendStatus ZendriIM::IsFriend(const std::string& gameUserId) {
    // Without an id no request is made, and the result is the same NotAllow that the SDK's -1
    // stands for.
    if (gameUserId.empty()) {
        Orvel::Debug::LogError("IsMyFriend params error!");
        return IMFriendStatus::NotAllow;
    }
    // The number is cast directly: 0 gives Friend and 2 gives Requested. A number outside the enum
    // is not caught, so a switch on the result needs a default.
    return static_cast<IMFriendStatus>(
        ParsedInt(Send("vrk_isFriend", ParamTable{{"userId", gameUserId}})["result"]));
}

void ZendriIM::AddFriend(const std::string& gameUserId, CodeCallback completionHandler,
                         ScriptLife life) {
    // The handler is not called for an empty id, only an error is logged, so a caller must not
    // wait for it in that case. DeleteFriend follows the same rule.
    if (gameUserId.empty()) {
        Orvel::Debug::LogError("AddFriend params error!");
        return;
    }
    if (completionHandler)
        AddOnceCallback(Key::AddFriend, CodeRecord(std::move(completionHandler), std::move(life)));
    Send("vrk_addFriend", ParamTable{{"userId", gameUserId}, {"callback", Key::AddFriend}});
}

void ZendriIM::DeleteFriend(const std::string& friendId, CodeCallback completionHandler,
                            ScriptLife life) {
    if (friendId.empty()) {
        Orvel::Debug::LogError("DeleteFriend params error!");
        return;
    }
    // Has a key apart from AddFriend, so an addition and a deletion can be under way together
    // without mixing their answers.
    if (completionHandler)
        AddOnceCallback(Key::DeleteFriend,
                        CodeRecord(std::move(completionHandler), std::move(life)));
    Send("vrk_deleteFriend", ParamTable{{"userId", friendId}, {"callback", Key::DeleteFriend}});
}

std::vector<std::string> ZendriIM::GetFriendList() {
    // A null result gives an empty list, and a text such as ["u1","u2"] in JSON form is decoded
    // into two ids. An element that is not text throws to the caller. GetBlacklist works the same
    // way.
    return TextList(Send("vrk_getFriendList")["result"]);
}

void ZendriIM::RegisterFriendUpdatedEvent(TextListCallback updatedEvent, ScriptLife life) {
    if (!updatedEvent) return;
    // Added beside existing records, not in their place. Unregistering works by key, so it drops
    // the handlers of all registrations at once.
    AddListenerCallback(Key::FriendUpdated,
                        TextListRecord("friendList", std::move(updatedEvent), std::move(life)));
    Send("vrk_registerFriendsUpdatedCallback", ParamTable{{"callback", Key::FriendUpdated}});
}

void ZendriIM::UnregisterFriendUpdatedEvent() {
    Remove(Key::FriendUpdated);
    Send("vrk_unregisterFriendUpdatedCallback");
}

std::vector<std::string> ZendriIM::GetBlacklist() {
    return TextList(Send("vrk_getBlacklist")["result"]);
}

// Blocks or unblocks a player. Each call has its own key, so several can be open at once and each
// answer finds its own completion.
void ZendriIM::SetOrCancelBlacklist(const std::string& gameUserId, bool isBlacklisted,
                                    MessageCallback completion, ScriptLife life) {
    if (gameUserId.empty()) {
        // Here, unlike in AddFriend, the completion does hear of an empty id, and it runs before
        // this function returns.
        if (completion) completion("GameUserId is Empty!!");
        return;
    }
    // If nothing else draws a key in between, two calls in a fresh process get 10001 and 10002.
    // The key is drawn even without a completion; it is then sent with no record behind it.
    const int32_t key = Counter::GetNextValue();
    if (completion)
        AddOnceCallback(key, LivingRecord<std::string>(
                                 std::move(life),
                                 [](const ParamTable* info, std::string& message) {
                                     const ParamValue& msg = Field(info, "msg");
                                     // A null message becomes an empty text here instead of being
                                     // left to the general text conversion.
                                     message = msg.IsNull() ? std::string() : TextForm(msg);
                                 },
                                 std::move(completion)));
    Send("vrk_setOrCancelBlacklist",
         ParamTable{{"userId", gameUserId}, {"isBlacklisted", isBlacklisted}, {"callback", key}});
}

void ZendriIM::RegisterBlacklistUpdatedEvent(TextListCallback eventHandler, ScriptLife life) {
    if (!eventHandler) return;
    // Shares the text-list parser with the friend event and differs in the field, "blacklist", and
    // in the key.
    AddListenerCallback(Key::BlacklistUpdated,
                        TextListRecord("blacklist", std::move(eventHandler), std::move(life)));
    Send("vrk_registerBlacklistUpdatedCallback", ParamTable{{"callback", Key::BlacklistUpdated}});
}

void ZendriIM::UnregisterBlacklistUpdatedEvent() {
    Remove(Key::BlacklistUpdated);
}

void ZendriIM::RegisterGroupInfoUpdatedEvent(GroupInfoCallback eventHandler, ScriptLife life) {
    if (!eventHandler) return;
    AddListenerCallback(
        Key::GroupInfoUpdated,
        LivingRecord<IMGroupInfo>(
            std::move(life),
            [](const ParamTable* info, IMGroupInfo& group) {
                // A "groupInfo" that yields no record gives an empty one, so the handler still
                // learns that an update took place.
                group = IMGroupInfo::FromJson(Field(info, "groupInfo")).value_or(IMGroupInfo{});
            },
            std::move(eventHandler)));
    Send("vrk_registerGroupInfoUpdatedEvent", ParamTable{{"callback", Key::GroupInfoUpdated}});
}

void ZendriIM::UnregisterGroupInfoUpdatedEvent() {
    // Drops every handler stored under the key, then tells the SDK to stop sending the event.
    Remove(Key::GroupInfoUpdated);
    Send("vrk_unregisterGroupInfoUpdatedEvent");
}

void ZendriIM::SetMarqueeConfig(float speed, int32_t repeatCount, float originY,
                                float displayInterval, float dismissTimeInterval) {
    Send("vrk_setMarqueeConfig", ParamTable{{"speed", speed},
                                            {"repeatCount", repeatCount},
                                            {"originY", originY},
                                            {"displayInterval", displayInterval},
                                            {"dismissTimeInterval", dismissTimeInterval}});
}

void ZendriIM::AddMarqueeMessages(const std::vector<std::string>& messages) {
    Send("vrk_addMarqueeMessages", ParamTable{{"messages", messages}});
}

void ZendriIM::HideMarquee() {
    Send("vrk_hiddenMarquee");
}

void ZendriIM::ShowMarquee() {
    Send("vrk_showMarquee");
}

void ZendriIM::ClearMarquee() {
    Send("vrk_clearMarquee");
}

void ZendriIM::SetGameUid(const std::string& gameUid) {
    Send("vrk_setGameUid", ParamTable{{"gameUid", gameUid}});
}

std::string ZendriIM::GetResourceRootPath(ResourceType type) {
    // The path is read out of the returned table as text of its own, so it does not depend on that
    // temporary table afterwards.
    return ReadText(Send("vrk_getResourceRootPath",
                         ParamTable{{"resourceType", static_cast<int32_t>(type)}})["result"]);
}

// Older members.

void ZendriIM::StartChat(bool animated) {
    // No callback key is sent, so this form has no way to report success; the overload with a
    // callback does.
    Send("vrk_startChat", ParamTable{{"animated", animated}});
}

void ZendriIM::HideChat(bool animated) {
    Send("vrk_hideChat", ParamTable{{"animated", animated}});
}

void ZendriIM::StartChat(const std::string& targetId, ChatType type) {
    // Sends the same request as the newer overload, but with the type as a name and without a
    // callback key. startDetailChatUI below sends exactly the same.
    Send("vrk_startDetailChatUI", ParamTable{{"targetId", targetId}, {"type", Name(type)}});
}

void ZendriIM::startDetailChatUI(const std::string& targetId, ChatType type) {
    Send("vrk_startDetailChatUI", ParamTable{{"targetId", targetId}, {"type", Name(type)}});
}

// Uses the same key as ShareChat, so each displaces the other's record. This one serves a single
// answer, reads the type as a plain number from "type", and opens the window even without a
// callback.
void ZendriIM::shareChatUI(ShareSelected callback) {
    if (callback)
        Replace(Key::ShareChat,
                LivingRecord<std::string, int32_t>(
                    ScriptLife{},
                    [](const ParamTable* info, std::string& targetId, int32_t& type) {
                        targetId = ReadText(Field(info, "targetId"));
                        type = ReadInt(Field(info, "type"));
                    },
                    std::move(callback)),
                true);
    Send("vrk_shareChatUI");
}

void ZendriIM::startChatUI() {
    Send("vrk_startChatUI");
}

void ZendriIM::startChatUIWithAnimated(bool animated) {
    Send("vrk_startChatUIWithAnimated", ParamTable{{"animated", animated}});
}

void ZendriIM::hideChatUIWithAnimated(bool animated) {
    Send("vrk_hideChatUIWithAnimated", ParamTable{{"animated", animated}});
}

void ZendriIM::parsedMessageContent(const std::string& messageId, const std::string& showContent,
                                    IMRichShareState state) {
    // The shortest form names the message by its id alone, without target or unique id. The
    // content is sent as the text given; nothing here checks that it is a card's JSON.
    Send("vrk_parsedMessageContent", ParamTable{{"messageId", messageId},
                                                {"showContent", showContent},
                                                {"status", static_cast<int32_t>(state)}});
}

void ZendriIM::parsedMessageContent(const std::string& targetId, int32_t messageId,
                                    int64_t messageUid, const std::string& showContent,
                                    IMRichShareState state) {
    // Sends the same five fields as SendParsedMessageContent, with the content already in text
    // form and the status given separately, so the caller must keep the two in agreement.
    Send("vrk_parsedMessageContent", ParamTable{{"targetId", targetId},
                                                {"messageId", std::to_string(messageId)},
                                                {"messageUid", messageUid},
                                                {"showContent", showContent},
                                                {"status", static_cast<int32_t>(state)}});
}

void ZendriIM::SetShowBlackSwitch(bool isShow) {
    Send("vrk_setShowBlackSwitch", ParamTable{{"isShow", isShow}});
}

void ZendriIM::SetFriendAndGroupEnabled(bool isEnabled) {
    Send("vrk_setFriendAndGroupEnabled", ParamTable{{"isEnabled", isEnabled}});
}

bool ZendriIM::GetFriendAndGroupEnabled() {
    // Read from the immediate answer, like the mute status, so the value reflects the SDK's state
    // at the time of the call.
    return ReadFlag(Send("vrk_getFriendAndGroupEnabled")["result"]);
}

bool ZendriIM::IsBlacklistEnabled() {
    return ReadFlag(Send("vrk_isBlacklistEnabled")["result"]);
}

void ZendriIM::SetSupportPreviewPrivate(bool isSupport) {
    Send("vrk_setSupportPreviewPrivate", ParamTable{{"isSupport", isSupport}});
}

// The older list request, giving plain tables. The callback object is held weakly throughout: the
// caller must keep it until the answer comes, otherwise the answer is dropped without a notice.
void ZendriIM::GetConversationList(std::shared_ptr<IMGetConversationListCallback> callback) {
    if (!callback) return;
    std::weak_ptr<IMGetConversationListCallback> weak = callback;
    AddOnceCallback(Key::ConversationList,
                    LivingRecord<std::vector<ParamTable>>(
                        ScriptLife(std::weak_ptr<const void>(callback)),
                        [](const ParamTable* info, std::vector<ParamTable>& list) {
                            // Stricter than the newer request: only a real array is accepted, so
                            // null or an array in text form throws here. Elements that are not
                            // objects are skipped, and the rest keep their order.
                            const ParamList* items = Field(info, "conversations").Get<ParamList>();
                            if (!items)
                                throw std::invalid_argument("\"conversations\" is not a list");
                            for (const ParamValue& item : *items)
                                if (const ParamTable* table = AsTable(item)) list.push_back(*table);
                        },
                        [weak](const std::vector<ParamTable>& list) {
                            if (const auto target = weak.lock()) target->OnSuccess(list);
                        }));
    Send("vrk_getConversationList", ParamTable{{"callback", Key::ConversationList}});
}

}  // namespace Zendri::SDK::IM

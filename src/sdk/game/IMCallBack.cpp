/*
 * Links the chat, support and push modules with the scripts. Init registers the component with the
 * chat module, whose events are then logged, sent over the bus, or both. Message contents that
 * need parsing take another path: they go to the script function in FuncMessageContentParser, and
 * the card it gives is sent back to the chat module. Requests made for the scripts pass the life
 * of the current environment, while the chat listener lives as long as the component. The push
 * switches are event tasks that finish with a table.
 */
#include "sdk/game/IMCallBack.h"

#include <stdexcept>
#include <utility>

#include "core/HostSendMsgToLua.h"
#include "core/HostState.h"
#include "core/Log.h"
#include "engine/Debug.h"
#include "engine/SceneManager.h"
#include "native/LuaEnv.h"
#include "native/LuaProtected.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/game/TaskOutput.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/ZendriPush.h"
#include "sdk/modules/ZendriSupport.h"
#include "sdk/modules/im/IMParsedMessageContent.h"
#include "sdk/modules/im/ZendriIM.h"

namespace {

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;

const HostSendMsgToLua& Bus() {
    return *Singleton<HostSendMsgToLua>::Instance();
}

// The environment the scripts run in: what a registration made for them
// lives as long as.
ScriptLife CallerLife() {
    Lua::Env* env = HostState::CurrentEnv;
    // Without a live environment the result is a default-made ScriptLife, tied to none.
    return env && !env->IsDisposed() ? ScriptLife(*env) : ScriptLife();
}

HostSendMsgToLua::Conversation BusConversation(const IMConversationInfo& c) {
    // Filled by position, so the order here must follow the order that Conversation expects.
    return {c.TargetId, c.BizType, c.ConversationType};
}

std::string NumberText(const Lua::Value& value) {
    if (value.IsInteger()) return std::to_string(value.As<int64_t>());
    // Non-integers take the engine's text form here, not the "%.14g" of the store's function of
    // the same name.
    return Orvel::Debug::ToText(value.As<double>());
}

// A script value as the log lines show it.
std::string ScriptText(const Lua::Value& value) {
    switch (value.Type()) {
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return value.As<bool>() ? "True" : "False";
        case LUA_TNUMBER:
            return NumberText(value);
        case LUA_TSTRING:
            return value.As<std::string>();
        default:
            // A table or a function is shown by its type name only, not by its content.
            return value.TypeName();
    }
}

// A script function called for all its results: the parser may answer
// nothing at all, which is not the same as answering nil.
class CountedCall : public Lua::Function {
public:
    explicit CountedCall(const Lua::Function& fn) : Lua::Function(fn) {}

    // False once the function's environment is closed.
    bool Callable() const { return core_ && core_->alive; }

    // Calls the function with LUA_MULTRET and compares the stack top with its height before the
    // call. An unchanged top means that nothing was returned and gives nullopt; otherwise the
    // first result lies at base + 1. With base 3 and two results the top is 5 and slot 4 is read.
    // A script that returns nil explicitly still gives a Value, one that holds nil.
    template <class... A>
    std::optional<Lua::Value> FirstResult(const A&... args) const {
        lua_State* L = State();
        // Made before anything is pushed, so it covers the function, the arguments and however
        // many results come back.
        Lua::detail::StackRestore restore(L);
        const int base = lua_gettop(L);
        // Lua does not grow its stack on a push, so room is asked for first: four arguments ask
        // for 12 slots, the 8 spare ones covering the function itself and what the pushes need
        // meanwhile.
        if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 8))
            throw Lua::Error("too many arguments for a script call", "");
        // The function has to lie below its arguments, and the comma fold then pushes those from
        // left to right, as the call expects them.
        Push(L);
        (Lua::Push(L, args), ...);
        Lua::detail::PCall(L, static_cast<int>(sizeof...(A)), LUA_MULTRET);
        if (lua_gettop(L) == base) return std::nullopt;
        return Lua::Value::FromStack(L, base + 1);
    }
};

// The parser's result as a rich card: a JSON text, a script table of the
// card's members, or a card record made by the scripts.
std::shared_ptr<const IMParsedMessageContent> CardOf(const Lua::Value& result) {
    std::optional<IMParsedMessageContent> card;
    switch (result.Type()) {
        case LUA_TSTRING:
            card = IMParsedMessageContent::FromJson(ParamValue(result.As<std::string>()));
            break;
        case LUA_TTABLE:
            try {
                // The script table is first turned into a parameter table and then read like
                // parsed JSON. A type error on the way is logged and ends as no card.
                card = IMParsedMessageContent::FromJson(ParamValue(result.As<ParamTable>()));
            } catch (const Lua::TypeError& error) {
                Common::Log::Error(std::string("FromJson error: ") + error.what());
            }
            break;
        case LUA_TUSERDATA:
            try {
                // A record made by the scripts is handed on as the same shared object, without
                // going through FromJson, so it may also be null.
                return result.As<std::shared_ptr<IMParsedMessageContent>>();
            } catch (const Lua::TypeError& error) {
                Common::Log::Error(std::string("FromJson error: ") + error.what());
            }
            break;
        default:
            break;
    }
    // Reached with no card after a type error, after FromJson gave none, and for nil, numbers and
    // other types; the caller reports these.
    if (!card) return nullptr;
    return std::make_shared<const IMParsedMessageContent>(std::move(*card));
}

std::string ActionName(ZDRGameSupportAction action) {
    // Without a default case the compiler can warn when an enumerator has no case here. A value
    // outside the list, say 42, falls through to the end and gives "42".
    switch (action) {
        case ZDRGameSupportAction::Nothing:
            return "Nothing";
        case ZDRGameSupportAction::OpenGameMall:
            return "OpenGameMall";
        case ZDRGameSupportAction::OpenEventCenter:
            return "OpenEventCenter";
        case ZDRGameSupportAction::OpenGameInfoCenter:
            return "OpenGameInfoCenter";
        case ZDRGameSupportAction::OpenGameMailList:
            return "OpenGameMailList";
        case ZDRGameSupportAction::QuestionPendingDetail:
            return "QuestionPendingDetail";
        case ZDRGameSupportAction::QuestionIssueDetail:
            return "QuestionIssueDetail";
        case ZDRGameSupportAction::ShowAchievements:
            return "ShowAchievements";
        case ZDRGameSupportAction::PauseMusic:
            return "PauseMusic";
        case ZDRGameSupportAction::ResumeMusic:
            return "ResumeMusic";
    }
    // An action the list does not name goes by its number.
    return std::to_string(static_cast<int32_t>(action));
}

void OnGameSupportAction(ZDRGameSupportAction action, const std::optional<ParamTable>&) {
    Orvel::Debug::Log("RegisterSetGameSupportListener action:" + ActionName(action));
    // The two music actions are the ones passed to the scripts; the others end with the log line
    // above.
    if (action == ZDRGameSupportAction::PauseMusic) Bus().SendPauseMusic();
    if (action == ZDRGameSupportAction::ResumeMusic) Bus().SendResumeMusic();
}

const ZendriSupport::GameSupportCallback& GameSupportHandler() {
    // Made on the first call and returned by reference, so repeated registrations pass the same
    // object.
    static const ZendriSupport::GameSupportCallback handler = &OnGameSupportAction;
    return handler;
}

std::optional<Lua::Table> SwitchOutput(bool status) {
    auto output = StoreTasks::NewTable();
    if (!output) return std::nullopt;
    output->Set("isSuccess", true);
    output->Set("status", status);
    return output;
}

std::optional<Lua::Table> SwitchFailure(const PushSwitchRespError& error) {
    auto output = StoreTasks::NewTable();
    if (!output) return std::nullopt;
    output->Set("isSuccess", false);
    output->Set("errorMsg", error.errorMsg);
    output->Set("errorCode", error.errorCode);
    return output;
}

// The status of the first entry of that type; false without one.
bool SwitchStatus(const std::optional<ParamList>& list, const std::string& switchName) {
    if (!list) return false;
    for (const ParamValue& item : *list) {
        const ParamTable* entry = AsTable(item);
        // The first entry of the type decides, even when it is off: with two entries of that type,
        // the first false and the second true, the result is false. Entries that are not tables
        // are passed over.
        if (entry && ReadText((*entry)["type"]) == switchName) return ReadFlag((*entry)["status"]);
    }
    return false;
}

ZendriPush::SwitchFailCallback FailWith(std::shared_ptr<CSTab> running) {
    // The callback owns a share of the task, so the task is still there when a failure is reported
    // late.
    return [running = std::move(running)](PushSwitchRespError error) {
        StoreTasks::Finish(*running, SwitchFailure(error));
    };
}

// One element of the share view's list, as the scripts give it.
ParamTable ShareEntry(const Lua::Table& element) {
    const auto targetId = element.Get<Lua::Value>("targetId");
    // Numbers are accepted beside texts, since scripts may keep ids as either; anything else, nil
    // included, throws.
    if (targetId.Type() != LUA_TSTRING && targetId.Type() != LUA_TNUMBER)
        throw std::invalid_argument("ShareChatUI: every conversation needs a targetId text");
    const auto type = element.Get<Lua::Value>("conversationType");
    ParamValue typeValue;
    if (type.Type() == LUA_TSTRING)
        typeValue = type.As<std::string>();
    else if (type.IsInteger())
        typeValue = type.As<int64_t>();
    else if (!type.IsNil())
        throw std::invalid_argument("ShareChatUI: a conversationType must be a ChatType");
    // Single is the starting value, in place unless FromParam writes another. For a nil
    // conversationType it is given an empty ParamValue.
    ChatType chatType = ChatType::Single;
    Core::detail::FromParam(typeValue, chatType);
    // The id leaves as text and the type as a number, whatever form they came in: a targetId of
    // 1024 becomes "1024".
    return ParamTable{{"targetId", ScriptText(targetId)},
                      {"conversationType", static_cast<int32_t>(chatType)}};
}

std::vector<ParamTable> ShareEntries(const std::optional<Lua::Table>& conversationList) {
    if (!conversationList) return {};
    // The tables are gathered first and converted after the walk, so an exception from ShareEntry
    // does not leave through ForEach. Values that are not tables, or that stand under other than
    // integer keys, are skipped without an error.
    std::vector<Lua::Table> elements;
    conversationList->ForEach([&elements](const Lua::Value& key, const Lua::Value& value) {
        if (key.IsInteger() && value.Type() == LUA_TTABLE)
            elements.push_back(value.As<Lua::Table>());
    });
    std::vector<ParamTable> entries;
    entries.reserve(elements.size());
    for (const Lua::Table& element : elements) entries.push_back(ShareEntry(element));
    return entries;
}

}  // namespace

// The share must not delete the component when its last copy goes, hence the empty deleter.
IMCallBack::IMCallBack() : self_(this, [](IIMCallback*) {}) {}

void IMCallBack::Awake() {
    Instance = this;
    Orvel::SceneManager::DontDestroyOnLoad(gameObject());
}

void IMCallBack::OnDestroy() {
    // Lets go of the script function together with the component, so the parse callback finds no
    // parser from then on.
    FuncMessageContentParser.reset();
    // A component that woke later may already hold Instance; it is cleared only by its holder.
    if (Instance.Get() == this) Instance = nullptr;
}

void IMCallBack::Init() {
    Common::Log::Debug("IM Init");
    // Tied to the component and not to the script environment, so chat events can still arrive
    // after the scripts have closed.
    ZendriIM::Initialize(self_, ScriptLife(*this));
}

void IMCallBack::RegisterSetGameSupportListener() {
    ZendriSupport::registerSetGameSupportListener(GameSupportHandler(), CallerLife());
}

void IMCallBack::GetConversationList() {
    ZendriIM::GetConversationListAsync(
        [self = Orvel::Ref<IMCallBack>(this)](std::vector<IMConversationInfo> conversations) {
            if (IMCallBack* chat = self.Get()) chat->OnGetConversationList(conversations);
        },
        CallerLife());
}

void IMCallBack::OnGetConversationList(const std::vector<IMConversationInfo>& conversations) {
    std::vector<HostSendMsgToLua::Conversation> list;
    list.reserve(conversations.size());
    for (const IMConversationInfo& c : conversations) list.push_back(BusConversation(c));
    Bus().SendConversationList(list);
}

void IMCallBack::SendShare(const std::string& id, ChatType chatType, IMShareType shareType,
                           const std::string& contentJson, int32_t bizType, bool isTop) {
    // The module takes bizType before contentJson, the reverse of this method's own order.
    ZendriIM::SendShareMessage(
        id, chatType, shareType, bizType, contentJson, isTop,
        [](bool isSuc, std::string errorCode, std::string msg) {
            // Captures nothing, so the result reaches the bus whether or not this component still
            // exists.
            Bus().SendShareResult(isSuc, errorCode, msg);
        },
        CallerLife());
}

void IMCallBack::ShareChatUI(const std::optional<Lua::Table>& conversationList) {
    // Converted before the module is called: one bad entry throws here and no share view is asked
    // for.
    std::vector<ParamTable> entries = ShareEntries(conversationList);
    ZendriIM::ShareChat(
        [self = Orvel::Ref<IMCallBack>(this)](std::string targetId, ChatType type) {
            if (IMCallBack* chat = self.Get()) chat->OnShareNoticeCompleted(targetId, type);
        },
        entries, CallerLife());
}

void IMCallBack::OnShareNoticeCompleted(const std::string& targetId, ChatType type) {
    Bus().SendNoticeShared(targetId, type);
}

std::shared_ptr<CSTab> IMCallBack::TabSetIMPushSwitch(const std::string& switchName, bool enabled) {
    return StoreTasks::EventTask([switchName, enabled](CSTab& task) {
        auto running = task.shared_from_this();
        ZendriPush::setPushSwitch(
            switchName, enabled,
            [running, enabled] { StoreTasks::Finish(*running, SwitchOutput(enabled)); },
            FailWith(running), LifeOf(task.luaTab));
    });
}

std::shared_ptr<CSTab> IMCallBack::TabGetIMPushSwitch(const std::string& switchName) {
    return StoreTasks::EventTask([switchName](CSTab& task) {
        auto running = task.shared_from_this();
        ZendriPush::getPushSwitch(
            [running, switchName](std::optional<ParamList> list) {
                // A missing list or a switch that is not in it is no failure: it ends as
                // {isSuccess = true, status = false}, the same output as for a switch that is off.
                StoreTasks::Finish(*running, SwitchOutput(SwitchStatus(list, switchName)));
            },
            FailWith(running), LifeOf(task.luaTab));
    });
}

void IMCallBack::StartChat() {
    // The result goes to the log only; the scripts hear of the chat through the listener's events.
    ZendriIM::StartChat([](bool success) { Orvel::Debug::LogFormat("StartChat: {0}", success); },
                        false);
}

void IMCallBack::StartChatToTarget(const std::string& targetId, ChatType type) {
    ZendriIM::StartChat(targetId, type, [](bool success) {
        Orvel::Debug::LogFormat("StartChatToTarget: {0}", success);
    });
}

void IMCallBack::HideChat() {
    ZendriIM::HideChat([](bool success) { Orvel::Debug::LogFormat("HideChat: {0}", success); },
                       false);
}

void IMCallBack::OnParsedMessageContent(const std::string& messageId, const std::string& content) {
    Common::Log::Debug("IM OnParsedMessageContent " + messageId + ":" + content);
}

void IMCallBack::OnSelectedMessageItem(const std::string& content) {
    Common::Log::Debug("IM OnSelectedMessageItem " + content);
}

void IMCallBack::OnSelectedMessageItem(const ParamTable& content) {
    Common::Log::DebugFormat("IM OnSelectedMessageItem {0}", TextForm(ParamValue(content)));
}

void IMCallBack::OnInitCompleted() {
    Common::Log::Debug("IM OnInitCompleted");
}

void IMCallBack::OnInitFailed(const std::string& errCode, const std::string& errMsg) {
    Common::Log::Error("IM OnInitFailed " + errMsg + ":" + errCode);
}

void IMCallBack::OnPrepared() {
    Common::Log::Debug("IM OnPrepared");
    // The scripts are told that chat is ready from here; OnInitCompleted only logs.
    Bus().SendChatReady();
}

void IMCallBack::OnUnreadMessageCountChanged(int32_t) {}

void IMCallBack::OnReceivedLastMessages(bool hasMentioned, const std::vector<IMMessage>& messages) {
    std::vector<HostSendMsgToLua::ChatMessage> list;
    list.reserve(messages.size());
    for (const IMMessage& m : messages)
        list.push_back({m.Name(), m.Content(), m.BizType, m.TargetId});
    // The bus lists them newest first and keeps each raw content beside the
    // one the scripts show.
    Bus().SendLatestChatMessages(list, hasMentioned);
}

void IMCallBack::OnTappedPortrait(const std::string& gameUid, const std::string& serverId) {
    // The bus leaves out a tap on the player's own portrait.
    Bus().SendPortraitTapped(gameUid, serverId);
}

void IMCallBack::OnVisibleChanged(bool visible) {
    Common::Log::DebugFormat("IM OnVisibleChanged visible:{0}", visible);
    Bus().SendChatVisible(visible);
}

void IMCallBack::OnSelectedConversation(const IMConversationInfo& conversation) {
    Common::Log::Debug("OnSelectedConversation");
    Bus().SendConversationSelected(BusConversation(conversation));
}

void IMCallBack::OnConversationAdded(const IMConversationInfo& conversation) {
    Common::Log::Debug("OnConversationAdded");
    Bus().SendConversationAdded(BusConversation(conversation));
}

void IMCallBack::OnConversationRemoved(const IMConversationInfo& conversation) {
    Common::Log::Debug("OnConversationRemoved");
    Bus().SendConversationRemoved(BusConversation(conversation));
}

void IMCallBack::OnParseMessageContentCallbackV2(const std::string& content,
                                                 const std::string& sender, int32_t messageId,
                                                 int64_t messageUid) {
    std::optional<Lua::Value> result;
    if (FuncMessageContentParser) {
        // The component outlives a restart of the scripts; a parser left
        // from the closed environment is no parser.
        const CountedCall parser(*FuncMessageContentParser);
        // The four arguments are the script function's signature, in this order; a parser set by
        // the scripts depends on it.
        if (parser.Callable()) result = parser.FirstResult(content, sender, messageId, messageUid);
    }
    // Empty in three cases: no parser is set, its environment is closed, or it returned nothing. A
    // nil answer is not among them and goes on to CardOf, which gives no card for it.
    if (!result) {
        Common::Log::ErrorFormat(
            "IM OnParseMessageContentCallbackV2 ret == null || ret.Length == 0, content:{0}, "
            "messageId:{1}, messageUid:{2}",
            content, messageId, messageUid);
        return;
    }
    const auto card = CardOf(*result);
    // A card without display text is refused like a missing one, and the error line below then
    // shows what the parser returned.
    if (card && !card->DisplayContent.empty()) {
        // The sender and both message ids go back just as they came in, with the card beside them.
        ZendriIM::SendParsedMessageContent(sender, messageId, messageUid, card);
        return;
    }
    Common::Log::ErrorFormat(
        "IM OnParseMessageContentCallbackV2 (parsedMessageContent == null || "
        "string.IsNullOrEmpty(parsedMessageContent.DisplayContent)), content:{0}, "
        "messageId:{1}, messageUid:{2}, msgContentObj: {3}",
        content, messageId, messageUid, ScriptText(*result));
}

void IMCallBack::OnDidSelectMessageItemCallbackV2(const std::string& content, int32_t messageId,
                                                  int64_t messageUid, int32_t) {
    Bus().SendMessageItemSelected(content, messageId, messageUid);
}

void IMCallBack::OnUnreadCountInfoChanged(const ParamTable& unreadCountInfo) {
    HostSendMsgToLua::KeyValues counts;
    for (const auto& entry : unreadCountInfo) {
        // A missing value counts as none rather than failing the whole table.
        const std::string text = ReadText(entry.value);
        Orvel::Debug::Log(text);
        // A key that comes twice keeps its later value.
        counts[entry.key] = text;
    }
    Bus().SendUnreadCounts(counts);
}

void IMCallBack::OpenGamePage(GamePageScene scene, const ParamTable& args) {
    // The arguments go out wrapped in a ParamTableObject, the host type that the store also
    // accepts as business information, and not as a plain script table.
    Bus().SendOpenGamePage(scene, std::make_shared<ParamTableObject>(args));
}

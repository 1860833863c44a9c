/*
 * Turns host events into numbered messages for the scripts. A sender with data first asks
 * NewTable, which answers nullopt while the receiving script function can't be bound, and then
 * gives up; otherwise it fills the table and hands it with its id to SendMsgWithLuaTable. Bare
 * signals such as the back key go through sendMsg to the other script function, so one kind can
 * get through while the other is still dropped. Both functions are cached by Bind and cleared by
 * UnInit, and building a table relies on HostState::CurrentEnv being set.
 */
#include "core/HostSendMsgToLua.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "core/EmojiReplace.h"
#include "core/HostState.h"
#include "native/LuaEnv.h"

namespace {

using Zendri::SDK::IM::ChatType;

}  // namespace

// The pointer returned points into `slot`, so it holds only until the slot is reset. A filled slot
// is returned without another look at the environment: a script that later redefines the global is
// not noticed until UnInit clears the slot. A failed lookup leaves the slot empty, so the next
// call searches again.
const Lua::Function* HostSendMsgToLua::Bind(std::optional<Lua::Function>& slot,
                                            const char* global) {
    if (slot) return &*slot;
    Lua::Env* env = HostState::CurrentEnv;
    if (env == nullptr || env->IsDisposed()) return nullptr;
    slot = env->GetGlobal<std::optional<Lua::Function>>(global);
    return slot ? &*slot : nullptr;
}

// The results are ignored on purpose: a function not yet defined here leaves its slot empty, and
// the first send that needs it repeats the lookup.
void HostSendMsgToLua::Init() {
    Bind(luaFunc, "HostCallLuaMsgFunc");
    Bind(existDataFunc, "HostCallLuaMsgExistDataFunc");
}

void HostSendMsgToLua::UnInit() {
    luaFunc.reset();
    existDataFunc.reset();
}

void HostSendMsgToLua::sendMsg(int32_t id) const {
    if (const Lua::Function* receiver = Bind(luaFunc, "HostCallLuaMsgFunc")) receiver->Call(id);
}

void HostSendMsgToLua::SendMsgWithLuaTable(int32_t id,
                                           const std::optional<Lua::Table>& table) const {
    if (const Lua::Function* receiver = Bind(existDataFunc, "HostCallLuaMsgExistDataFunc"))
        receiver->Call(id, table);
}

std::optional<Lua::Table> HostSendMsgToLua::NewTable() const {
    // No table is built for a message that would be dropped anyway.
    if (!Bind(existDataFunc, "HostCallLuaMsgExistDataFunc")) return std::nullopt;
    // An already filled slot makes Bind skip its check of the environment, so this line needs
    // CurrentEnv to be non-null for as long as existDataFunc is kept.
    return HostState::CurrentEnv->NewTable();
}

// Success, failure and cancellation share id 7, and "status" tells them apart. Only success
// carries the three ids; in the other two cases those keys are absent.
void HostSendMsgToLua::SendLoginSucceeded(const std::string& userId, const std::string& deviceId,
                                          const std::string& authId) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("userId", userId);
    t->Set("deviceId", deviceId);
    t->Set("authId", authId);
    t->Set("status", "success");
    SendMsgWithLuaTable(7, t);
}

void HostSendMsgToLua::SendLoginFailed() const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("status", "fail");
    SendMsgWithLuaTable(7, t);
}

void HostSendMsgToLua::SendLoginCancelled() const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("status", "cancel");
    SendMsgWithLuaTable(7, t);
}

void HostSendMsgToLua::SendReloadAccount() const {
    // Carries no table yet still goes through the two-argument function, so it depends on
    // existDataFunc and not on luaFunc.
    SendMsgWithLuaTable(8, std::nullopt);
}

void HostSendMsgToLua::SendPause(bool pause) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("pause", pause);
    SendMsgWithLuaTable(10, t);
}

void HostSendMsgToLua::SendHollowOutMaskClick() const {
    sendMsg(11);
}

void HostSendMsgToLua::SendLatestChatMessages(const std::vector<ChatMessage>& messages,
                                              bool hasMentioned) const {
    const auto t = NewTable();
    if (!t) return;
    Lua::Env& env = *HostState::CurrentEnv;
    // Lua arrays start at 1. Walking backwards, messages {A, B, C} become t[1] = C, t[2] = B, t[3]
    // = A. An empty list still sends a table, holding just "hasMentioned".
    int64_t index = 1;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it, ++index) {
        Lua::Table item = env.NewTable();
        item.Set("Name", it->Name);
        // Only this copy goes through the emoji replacement; "RawContent" keeps the text as it
        // came, so scripts can use either.
        item.Set("Content", ReplaceEmoji(it->Content));
        item.Set("RawContent", it->Content);
        item.Set("BizType", it->BizType);
        item.Set("TargetId", it->TargetId);
        t->Set(index, item);
    }
    t->Set("hasMentioned", hasMentioned);
    SendMsgWithLuaTable(12, t);
}

namespace {

// Shared by the list and the single-conversation messages, so a key added here reaches ids 13, 14,
// 16 and 17 alike.
void FillConversation(const Lua::Table& t, const HostSendMsgToLua::Conversation& c) {
    t.Set("targetId", c.targetId);
    // The scripts test for a missing bizType, not for an empty one.
    if (!c.bizType.empty()) t.Set("bizType", c.bizType);
    t.Set("conversationType", static_cast<int32_t>(c.conversationType));
}

}  // namespace

void HostSendMsgToLua::SendConversationList(const std::vector<Conversation>& list) const {
    const auto t = NewTable();
    if (!t) return;
    Lua::Env& env = *HostState::CurrentEnv;
    int64_t index = 1;
    for (const Conversation& c : list) {
        Lua::Table item = env.NewTable();
        FillConversation(item, c);
        // List order is kept, with the first conversation at t[1]. An empty list is sent as an
        // empty table and not skipped.
        t->Set(index++, item);
    }
    SendMsgWithLuaTable(13, t);
}

void HostSendMsgToLua::SendConversation(int32_t id, const Conversation& c) const {
    const auto t = NewTable();
    if (!t) return;
    FillConversation(*t, c);
    SendMsgWithLuaTable(id, t);
}

void HostSendMsgToLua::SendConversationSelected(const Conversation& c) const {
    SendConversation(14, c);
}

void HostSendMsgToLua::SendChatVisible(bool isVisible) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("isVisible", isVisible);
    SendMsgWithLuaTable(15, t);
}

void HostSendMsgToLua::SendConversationAdded(const Conversation& c) const {
    SendConversation(16, c);
}

void HostSendMsgToLua::SendConversationRemoved(const Conversation& c) const {
    SendConversation(17, c);
}

void HostSendMsgToLua::SendUnreadCounts(const KeyValues& counts) const {
    const auto t = NewTable();
    if (!t) return;
    // Counts arrive as text and cross as numbers under the same keys: "5" becomes 5, and text that
    // is no whole int32 becomes 0, so its key is still present.
    for (const auto& [key, value] : counts) t->Set(key, ParseInt32OrZero(value));
    SendMsgWithLuaTable(18, t);
}

void HostSendMsgToLua::SendMessageItemSelected(const std::string& content, int32_t messageId,
                                               int64_t messageUid) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("content", content);
    t->Set("messageId", messageId);
    t->Set("messageUid", messageUid);
    SendMsgWithLuaTable(19, t);
}

void HostSendMsgToLua::SendNoticeShared(const std::string& targetId,
                                        ChatType conversationType) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("targetId", targetId);
    t->Set("conversationType", static_cast<int32_t>(conversationType));
    SendMsgWithLuaTable(20, t);
}

void HostSendMsgToLua::SendShareResult(bool isSuc, const std::string& errorCode,
                                       const std::string& msg) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("isSuc", isSuc);
    t->Set("errorCode", errorCode);
    t->Set("msg", msg);
    SendMsgWithLuaTable(21, t);
}

// Uses CurrentEnv unchecked, so call it only once an environment is known to be set, as
// SendPortraitTapped does after NewTable has succeeded.
int32_t HostSendMsgToLua::OwnUid() {
    // The logged-in user as the scripts keep it; 1 before anyone logged in.
    const auto user = HostState::CurrentEnv->GetGlobal<std::optional<Lua::Table>>("gCurLoginUser");
    if (!user) return 1;
    return user->Get<int32_t>("uid");
}

void HostSendMsgToLua::SendPortraitTapped(const std::string& gameUid,
                                          const std::string& serverId) const {
    const auto t = NewTable();
    if (!t) return;
    // The uids are compared as decimal text, so "007" does not match an own uid of 7. Before a
    // login OwnUid gives 1, and a tap on gameUid "1" is then dropped.
    if (gameUid == std::to_string(OwnUid())) return;
    t->Set("gameUid", gameUid);
    t->Set("serverId", serverId);
    SendMsgWithLuaTable(22, t);
}

void HostSendMsgToLua::SendWorldMapRefresh() const {
    sendMsg(23);
}

void HostSendMsgToLua::SendWorldMapLodRefresh() const {
    sendMsg(24);
}

void HostSendMsgToLua::SendChatReady() const {
    const auto t = NewTable();
    // The table is sent empty, so the scripts receive a table here and not nil.
    if (t) SendMsgWithLuaTable(26, t);
}

void HostSendMsgToLua::SendLowMemory() const {
    sendMsg(27);
}

void HostSendMsgToLua::SendBackKey() const {
    sendMsg(29);
}

void HostSendMsgToLua::SendPauseMusic() const {
    sendMsg(30);
}

void HostSendMsgToLua::SendResumeMusic() const {
    sendMsg(31);
}

void HostSendMsgToLua::SendHelpUnreadCount(int32_t unreadCount) const {
    const auto t = NewTable();
    if (!t) return;
    t->Set("unreadCount", unreadCount);
    SendMsgWithLuaTable(32, t);
}

void HostSendMsgToLua::SendPaymentStatus(const std::optional<PaymentStatus>& status) const {
    const auto t = NewTable();
    if (!t) return;
    // "isSuccess" says whether a status exists at all, not what it holds: a status whose own flag
    // is false gives isSuccess = true and status = false. With nullopt the other three keys stay
    // absent.
    t->Set("isSuccess", status.has_value());
    if (status) {
        t->Set("status", status->status);
        t->Set("closeable", status->closeable);
        t->Set("isPopup", status->isPopup);
    }
    SendMsgWithLuaTable(33, t);
}

std::string HostSendMsgToLua::ReplaceEmoji(const std::string& text) {
    return EmojiReplace::Replace(text);
}

// The whole text must be one decimal int32, else the result is 0: so for "", "12x", " 5" and
// "2147483648", which is one past the maximum. An invalid value can't be told from a real "0".
int32_t HostSendMsgToLua::ParseInt32OrZero(const std::string& text) {
    std::string_view digits = text;
    // std::from_chars accepts a minus but no plus, so "+5" is cut to "5" first. The size
    // comparison on the next line then tells "+-1", which lost a character, from a plain "-1".
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.starts_with('-') && digits.size() != text.size()) return 0;  // "+-1"
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: from_chars reports success on "12x" and merely stops at the x, which
    // the end pointer reveals.
    if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
    return value;
}

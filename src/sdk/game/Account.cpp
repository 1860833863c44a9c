/*
 * Turns account events into bus messages for the scripts and keeps the ids of the last login in
 * statics. Awake registers the component as listener; a login stores the ids, announces them and
 * then subscribes to the help centre's unread counts. Pushed counts and the answer to
 * GetFaqUnreadMessage end in the same free function, which drops failed answers and counts that
 * come while no script environment is live.
 */
#include "sdk/game/Account.h"

#include <string>

#include "core/HostSendMsgToLua.h"
#include "core/HostState.h"
#include "engine/Application.h"
#include "engine/ComponentFactory.h"
#include "engine/Debug.h"
#include "engine/SceneManager.h"
#include "native/LuaEnv.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/ZendriAccount.h"
#include "sdk/modules/ZendriFAQ.h"

namespace Zendri::SDK::Game {

namespace {

const HostSendMsgToLua& Bus() {
    return *Singleton<HostSendMsgToLua>::Instance();
}

// One function serves every registration and query.
void OnUnreadCount(bool isSuccess, int32_t unreadCount) {
    Orvel::Debug::Log("unreadCount" + std::to_string(unreadCount));
    if (!isSuccess) return;
    const Lua::Env* env = HostState::CurrentEnv;
    if (!env || env->IsDisposed()) return;
    Bus().SendHelpUnreadCount(unreadCount);
}

}  // namespace

// The empty deleter means that releasing the last copy of the share deletes nothing.
Account::Account() : self_(this, [](IAccountCallback*) {}) {}

void Account::GetFaqUnreadMessage() {
    ZendriFAQ::getFaqUnreadMessage(&OnUnreadCount);
}

void Account::Awake() {
    Orvel::SceneManager::DontDestroyOnLoad(gameObject());
    ZendriAccount::registerAccountListener(self_, ScriptLife(*this));
}

void Account::OnAccountCallbackLogin(const std::string& userId, const std::string& deviceId,
                                     const std::string& authId) {
    // Stored before the bus sends, so code reached by that message already reads the new ids from
    // the statics.
    kUserId = userId;
    kdeviceId = deviceId;
    Bus().SendLoginSucceeded(userId, deviceId, authId);
    ZendriFAQ::registerUnreadMessageListener(&OnUnreadCount, ScriptLife(*this));
    // Read afresh at each login; a bound account leaves "是否绑定GC:True" in isGCBind.
    const bool bound = ZendriAccount::getAccountBindStatus(ZendriAccountPlatform::Google);
    isGCBind = std::string("是否绑定GC:") + (bound ? "True" : "False");
}

void Account::OnAccountCallbackReload() {
    Bus().SendReloadAccount();
}

void Account::OnAccountCallbackBind(int32_t) {}

void Account::OnAccountCallbackUpdatePassword(const std::string&, const std::string&,
                                              const std::string&) {}

void Account::OnAccountCallbackLoginFail(const std::string&, const std::string&) {
    Bus().SendLoginFailed();
}

void Account::OnHikitsugiLoginFailed(int32_t, const std::string&) {}

void Account::OnAccountCallbackLoginCanceled() {
    Bus().SendLoginCancelled();
}

void Account::OnAccountCallbackExitGame() {
    Orvel::Application::Quit();
}

}  // namespace Zendri::SDK::Game

void RegisterAccountComponent() {
    Orvel::ComponentFactory::Register<Zendri::SDK::Game::Account>(
        Zendri::SDK::Game::Account::TypeName);
}

/*
 * Carries account requests to the native side and turns its answers back into C++ calls. Requests
 * pass through one sender; flags and user tables are read from its direct reply, while other
 * answers come back on callback keys, for which a record is added before the request is sent.
 * Account events take the longest path: a record decodes action and data, and a dispatcher calls
 * the one stored listener. That listener is shared static state, held weakly and checked at each
 * event.
 */
#include "sdk/modules/ZendriAccount.h"

#include <utility>

#include "engine/Debug.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"
#include "sdk/modules/AnswerRecords.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Account;
using Key = NativeCBKey::Account;

// Leaving params out sends an empty ParamValue, which is not the same as an empty ParamTable:
// login sends the first and loginWithParam the second.
ParamTable Send(const char* method, ParamValue params = {}) {
    return NativeAgentManager::CallNative(Module::ZendriAccount, method, std::move(params));
}

bool FlagResult(const char* method, ParamValue params = {}) {
    return ReadFlag(Send(method, std::move(params))["result"]);
}

std::optional<ParamTable> TableOf(const ParamValue& value) {
    if (const ParamTable* table = AsTable(value)) return *table;
    return std::nullopt;
}

// A "result" text holds the user's table as JSON; a reply without one is
// itself the table.
std::optional<ParamTable> UserTable(ParamTable reply) {
    const ParamValue* result = reply.Find("result");
    const std::string* text = result ? result->Get<std::string>() : nullptr;
    if (!text) return reply;
    ParamValue decoded;
    std::string error;
    // For the result text {"a":1} the caller gets the table with a = 1. Text that cannot be
    // decoded gives nothing, and so does a value that is not an object, such as 5.
    if (!BridgeJson::TryRead(*text, decoded, error)) return std::nullopt;
    return TableOf(decoded);
}

CallMethodInfoPtr SafePasswordRecord(ZendriAccount::SafePasswordCallback callback,
                                     ScriptLife life) {
    // The first lambda reads the answer's fields into the typed arguments, and the callback then
    // receives those. Both safe password calls use this one shape.
    return LivingRecord<bool, std::optional<ParamTable>>(
        std::move(life),
        [](const ParamTable* info, bool& isSuccess, std::optional<ParamTable>& data) {
            isSuccess = ReadFlag(Field(info, "isSuccess"));
            data = TableOf(Field(info, "data"));
        },
        std::move(callback));
}

void Login(IAccountCallback& listener, const ParamTable& data, bool updatePassword) {
    const std::string userId = ReadText(data["userId"]);
    const std::string deviceId = ReadText(data["deviceId"]);
    const std::string authId = ReadText(data["authId"]);
    if (updatePassword)
        listener.OnAccountCallbackUpdatePassword(userId, deviceId, authId);
    else
        listener.OnAccountCallbackLogin(userId, deviceId, authId);
}

}  // namespace

void ZendriAccount::login() {
    Send(Method::login);
}

void ZendriAccount::loginWithParam() {
    Send(Method::login, ParamTable{});
}

void ZendriAccount::showUserCenter() {
    Send(Method::showUserCenter);
}

void ZendriAccount::showBindAccountView() {
    Send(Method::showBindAccountView);
}

void ZendriAccount::showSwitchAccountView() {
    Send(Method::showSwitchAccountView);
}

void ZendriAccount::showStartNewGameView() {
    Send(Method::showStartNewGameView);
}

void ZendriAccount::showAccountDeletedHintDialog() {
    Send(Method::showAccountDeletedHintDialog);
}

void ZendriAccount::ShowSafePasswordSettingView() {
    Send(Method::showSafePasswordSettingView);
}

void ZendriAccount::ShowForgotPasswordView() {
    Send(Method::showForgotSafePasswordView);
}

void ZendriAccount::showHikitsugiManageView(ZendriHikitsugiOpenScenes openScenes) {
    // Enums cross as their numbers, so GameHome is sent as openScenes 3. Renumbering a member
    // would change what the platform side receives.
    Send(Method::showHikitsugiManageView,
         ParamTable{{"openScenes", static_cast<int32_t>(openScenes)}});
}

bool ZendriAccount::getAccountBindStatus(ZendriAccountPlatform platform) {
    return FlagResult(Method::getAccountBindStatus,
                      ParamTable{{"platform", static_cast<int32_t>(platform)}});
}

bool ZendriAccount::isAccountBind() {
    return FlagResult(Method::isAccountBind);
}

std::optional<ParamTable> ZendriAccount::GetUserInfo() {
    return UserTable(Send(Method::getUserInfo));
}

std::optional<ParamTable> ZendriAccount::GetUserBindPlatformInfo(ZendriAccountPlatform platform) {
    return UserTable(Send(Method::getUserBindPlatformInfo,
                          ParamTable{{"platform", static_cast<int32_t>(platform)}}));
}

void ZendriAccount::GetSafePasswordStatus(SafePasswordCallback callback, ScriptLife life) {
    // The record is added before the request goes out, so an answer that arrives while Send is
    // still running finds it.
    AddOnceCallback(Key::getSafePasswordStatusCallback,
                    SafePasswordRecord(std::move(callback), std::move(life)));
    Send(Method::getSafePasswordStatus);
}

void ZendriAccount::CheckSafePassword(const std::string& password, SafePasswordCallback callback,
                                      ScriptLife life) {
    AddOnceCallback(Key::checkSafePasswordCallback,
                    SafePasswordRecord(std::move(callback), std::move(life)));
    Send(Method::checkSafePassword, ParamTable{{"password", password}});
}

void ZendriAccount::registerAccountListener(std::shared_ptr<IAccountCallback> listener,
                                            ScriptLife life) {
    if (!listener) {
        Orvel::Debug::Log(" IAccountCallback is null");
        return;
    }
    // Kept by the record for a life given; otherwise the caller's share is
    // the only one and decides.
    std::shared_ptr<IAccountCallback> keep = life.IsBound() ? listener : nullptr;
    // keep has to be settled before this line. From here on life is bound in both cases, so a
    // later test would make the record hold the very listener whose end it waits for, and neither
    // would ever go.
    if (!life.IsBound()) life = ScriptLife(std::weak_ptr<const void>(listener));
    // Stored as a copy, since life is moved into the record below.
    _callback = {listener, life};
    AddListenerCallback(
        Key::setAccountCallback,
        LivingRecord<ZendriAccountAction, std::optional<ParamTable>>(
            std::move(life),
            [](const ParamTable* info, ZendriAccountAction& action,
               std::optional<ParamTable>& data) {
                // A number without a name passes this cast unchanged, 9 for instance, and ends up
                // at the log line of AccountBusinessDelegate.
                action = static_cast<ZendriAccountAction>(ReadInt(Field(info, "action")));
                data = TableOf(Field(info, "data"));
            },
            [keep = std::move(keep)](ZendriAccountAction action, std::optional<ParamTable> data) {
                // keep is captured only to hold a share for as long as the record exists; the
                // event itself goes to the stored listener, which may be a later one.
                static_cast<void>(keep);
                AccountBusinessDelegate(action, data);
            }));
    Send(Method::setAccountCallBack);
}

std::shared_ptr<IAccountCallback> ZendriAccount::CurrentListener() {
    // A life can end while something still holds the listener, so the lock alone would not be
    // enough.
    if (_callback.life.Ended()) return nullptr;
    return _callback.listener.lock();
}

void ZendriAccount::registerGoogleBindListener(GoogleBindCallback callback, ScriptLife life) {
    // The platform side answers bind results on the key it calls Google login.
    AddListenerCallback(Key::GoogleLoginCallback,
                        LivingRecord<bool, std::string>(
                            std::move(life),
                            [](const ParamTable* info, bool& isSuccess, std::string& userInfo) {
                                isSuccess = ReadFlag(Field(info, "isSuccess"));
                                userInfo = ReadText(Field(info, "userInfo"));
                            },
                            std::move(callback)));
    Send(Method::registerGoogleBindLister);
}

void ZendriAccount::registerGoogleLoginListener(GoogleLoginCallback callback, ScriptLife life) {
    // Login results are heard on the key named for binding, the mirror of
    // registerGoogleBindListener. The two keys cross, and matching them up by name would send each
    // result to the other listener.
    AddListenerCallback(Key::GoogleBindCallback, LivingRecord<bool>(
                                                     std::move(life),
                                                     [](const ParamTable* info, bool& isSuccess) {
                                                         isSuccess =
                                                             ReadFlag(Field(info, "isSuccess"));
                                                     },
                                                     std::move(callback)));
    Send(Method::registerGoogleLoginListener);
}

void ZendriAccount::unlockGoogleAchievement(const std::string& achievementId) {
    Send(Method::unlockGoogleAchievement, ParamTable{{"achievement", achievementId}});
}

void ZendriAccount::incrementGoogleAchievement(const std::string& achievementId, int32_t step) {
    Send(Method::incrementGoogleAchievement,
         ParamTable{{"achievement", achievementId}, {"step", step}});
}

bool ZendriAccount::isGoogleAchievementUnlockable() {
    return FlagResult(Method::isGoogleAchievementUnlockable);
}

void ZendriAccount::viewGoogleAchievementInfo() {
    Send(Method::viewGoogleAchievementInfo);
}

void ZendriAccount::showGoogleVideoOverlay() {
    Send(Method::showGoogleVideoOverlay);
}

void ZendriAccount::AccountBusinessDelegate(ZendriAccountAction action,
                                            const std::optional<ParamTable>& data) {
    // Holds a share through the call, so the listener lives until its method returns, even if that
    // method registers another one or drops the last outside share.
    const std::shared_ptr<IAccountCallback> listener = CurrentListener();
    if (!listener) return;
    // One branch is a temporary, so the result is a new table whose life the reference extends to
    // the end of the function; it does not refer into data.
    const ParamTable& fields = data ? *data : ParamTable{};
    // Each named action returns, so only a number outside the enum reaches the log below. Without
    // a default the compiler can warn when a new action is not handled.
    switch (action) {
        case ZendriAccountAction::Login:
            return Login(*listener, fields, false);
        case ZendriAccountAction::Bind:
            return listener->OnAccountCallbackBind(ReadInt(fields["platform"]));
        case ZendriAccountAction::Reload:
            return listener->OnAccountCallbackReload();
        case ZendriAccountAction::UpdatePassword:
            return Login(*listener, fields, true);
        case ZendriAccountAction::LoginFail:
            return listener->OnAccountCallbackLoginFail(ReadText(fields["errorCode"]),
                                                        ReadText(fields["errorMsg"]));
        // Unlike LoginFail, whose errorCode is read as a text, this action passes it as a number.
        case ZendriAccountAction::HikitsugiLoginFailed:
            return listener->OnHikitsugiLoginFailed(ReadInt(fields["errorCode"]),
                                                    ReadText(fields["errorMsg"]));
        case ZendriAccountAction::LoginCancel:
            return listener->OnAccountCallbackLoginCanceled();
        case ZendriAccountAction::ExitGame:
            return listener->OnAccountCallbackExitGame();
    }
    Orvel::Debug::Log(" 不支持的action：" + std::to_string(static_cast<int32_t>(action)));
}

}  // namespace Zendri::SDK

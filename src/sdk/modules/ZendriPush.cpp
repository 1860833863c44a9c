/*
 * Sends the remote push requests through NativeAgentManager and registers typed records for the
 * answers that come later. Permission and message callbacks are lasting listeners, while the
 * switch callbacks are once-only records, with failures on a key shared by reading and setting.
 * Each record is registered before its request goes out, so a quick answer finds it waiting. The
 * authorization state is the exception: it is read straight from the table the call returns.
 */
#include "sdk/modules/ZendriPush.h"

#include <exception>
#include <utility>

#include "engine/Debug.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"
#include "sdk/modules/AnswerRecords.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Push;
using Key = NativeCBKey::Push;

ParamTable Send(const char* method, ParamValue params = {}) {
    return NativeAgentManager::CallNative(Module::ZendriPush, method, std::move(params));
}

// Used by both switch operations, so the failure fields are read in one place. An empty callback
// leaves no record on the shared key.
void AddFailure(ZendriPush::SwitchFailCallback failCB, ScriptLife life) {
    if (!failCB) return;
    AddOnceCallback(Key::DidPushSwitchFailureCallback,
                    LivingRecord<PushSwitchRespError>(
                        std::move(life),
                        [](const ParamTable* info, PushSwitchRespError& error) {
                            error.errorCode = ReadText(Field(info, "errorCode"));
                            error.errorMsg = ReadText(Field(info, "errorMsg"));
                        },
                        std::move(failCB)));
}

}  // namespace

void ZendriPush::registerForPushNotifications(GrantedCallback callback, ScriptLife life) {
    if (callback)
        AddListenerCallback(NativeCBKey::Permission::AccessForNotificationCallback,
                            LivingRecord<bool>(
                                std::move(life),
                                [](const ParamTable* info, bool& granted) {
                                    granted = ReadFlag(Field(info, "granted"));
                                },
                                std::move(callback)));
    Send(Method::registerForPushNotifications);
}

void ZendriPush::registerDidReceiveMessageListener(MessageCallback callback, ScriptLife life) {
    if (callback)
        AddListenerCallback(
            Key::DidReceiveMessageCallback,
            LivingRecord<std::string, std::optional<ParamTable>>(
                std::move(life),
                [](const ParamTable* info, std::string& action, std::optional<ParamTable>& data) {
                    action = ReadText(Field(info, "action"));
                    // When "data" is not a table the optional is left untouched; otherwise it
                    // receives a copy.
                    if (const ParamTable* table = AsTable(Field(info, "data"))) data = *table;
                },
                std::move(callback)));
    Send(Method::registerDidReceiveMessageListener);
}

ZendriPushAuthorizationStatus ZendriPush::pushAuthorizationState() {
    const ParamTable reply = Send(Method::pushAuthorizationState);
    try {
        // The number must fit 16 bits but is not compared with the enumerators, so a reply of 7
        // comes back as a status of 7 with no name.
        return static_cast<ZendriPushAuthorizationStatus>(ReadInteger<int16_t>(reply["result"]));
    } catch (const std::exception&) {
        Orvel::Debug::LogError("推送返回结果类型出错");
        // A reply that cannot be read looks the same to the caller as a true NotDetermined; only
        // the logged line tells them apart.
        return ZendriPushAuthorizationStatus::NotDetermined;
    }
}

void ZendriPush::getPushSwitch(SwitchListCallback successCB, SwitchFailCallback failCB,
                               ScriptLife life) {
    if (successCB)
        AddOnceCallback(Key::DidGetPushSwitchCallback,
                        LivingRecord<std::optional<ParamList>>(
                            life,
                            [](const ParamTable* info, std::optional<ParamList>& list) {
                                if (const auto* items = Field(info, "list").Get<ParamList>())
                                    list = *items;
                            },
                            std::move(successCB)));
    AddFailure(std::move(failCB), std::move(life));
    Send(Method::getPushSwitch);
}

void ZendriPush::setPushSwitch(const std::string& type, bool status, SwitchSetCallback successCB,
                               SwitchFailCallback failCB, ScriptLife life) {
    // The success callback takes no values, so its record is made without a reader. As in
    // getPushSwitch, the life is copied first and moved only into the last record.
    if (successCB)
        AddOnceCallback(Key::DidSetPushSwitchCalback, LivingRecord(life, std::move(successCB)));
    AddFailure(std::move(failCB), std::move(life));
    Send(Method::setPushSwitch, ParamTable{{"type", type}, {"status", status}});
}

void ZendriPush::openPushNotificationsSettings() {
    Send(Method::openPushNotificationsSettings);
}

}  // namespace Zendri::SDK

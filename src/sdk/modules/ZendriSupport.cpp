/*
 * Forwards support operations to the native side as a method name plus a parameter table, and
 * turns the answers into typed callback arguments. An operation with a callback wraps it, together
 * with its script life, in a record that decodes the answer table. The record is filed under a
 * fixed key before the request is sent, so it is already in place if the answer comes at once. The
 * filing call sets how long it counts: it replaces earlier ones, joins them as a listener, or
 * serves one answer. Three queries use no key and read their result from the table the native call
 * returns.
 */
#include "sdk/modules/ZendriSupport.h"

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

using Method = NativeMethod::Support;
using Key = NativeCBKey::Support;

// Returns the direct reply of the native call. Operations that are answered through a key ignore
// it. Parameters left out go as a default ParamValue, not as an empty table.
ParamTable Send(const char* method, ParamValue params = {}) {
    return NativeAgentManager::CallNative(Module::ZendriSupport, method, std::move(params));
}

// Shared by the update listener and the single query, so both decode an answer the same way.
CallMethodInfoPtr QuestionnaireRecord(ZendriSupport::QuestionnaireCallback callback,
                                      ScriptLife life) {
    return LivingRecord<std::optional<ParamTable>, int32_t>(
        std::move(life),
        [](const ParamTable* info, std::optional<ParamTable>& data, int32_t& errorCode) {
            // Both values are read from the same answer, independently of each other: an answer
            // without data still delivers its error code.
            data = DataObject(info);
            errorCode = ReadInt(Field(info, "errorCode"));
        },
        std::move(callback));
}

}  // namespace

void ZendriSupport::showQuestionNaireView(const std::string& url, std::function<void()> callback,
                                          ScriptLife life) {
    // An empty callback must not reach ReplaceCallback, or it would push out the one already
    // filed. The view is opened either way.
    if (callback)
        ReplaceCallback(Key::showQuestionNaireAndClosedCallback,
                        LivingRecord(std::move(life), std::move(callback)));
    Send(Method::showQuestionNaireView, ParamTable{{"url", url}});
}

void ZendriSupport::registerQuestionnaireDataUpdateListener(QuestionnaireCallback callback,
                                                            ScriptLife life) {
    AddListenerCallback(Key::registerQuestionnaireDataUpdateListener,
                        QuestionnaireRecord(std::move(callback), std::move(life)));
    Send(Method::registerQuestionnaireDataUpdateListener);
}

void ZendriSupport::getQuestionnaireData(QuestionnaireCallback callback, ScriptLife life) {
    // If A and then B ask before an answer comes, two requests go out but only B's record is left
    // to receive it.
    ReplaceCallback(Key::getQuestionnaireDataCallback,
                    QuestionnaireRecord(std::move(callback), std::move(life)));
    Send(Method::getQuestionnaireData);
}

void ZendriSupport::showEventNoticeView() {
    Send(Method::showEventNoticeView);
}

void ZendriSupport::registerSetEventNoticeUnreadMessageListener(UnreadCallback callback,
                                                                ScriptLife life) {
    // The key ends in Callback and the method in Block, yet the two belong together; change one
    // only with the other.
    AddListenerCallback(Key::setEventNoticeUnreadMessageCallback,
                        UnreadRecord(std::move(callback), std::move(life)));
    Send(Method::setEventNoticeUnreadMessageBlock);
}

void ZendriSupport::getEventNoticeUnreadMessage(UnreadCallback callback, ScriptLife life) {
    // Filed under another key than the listener above, so this one-time record is not mixed with
    // the standing ones.
    AddOnceCallback(Key::getEventNoticeUnreadMessageCallback,
                    UnreadRecord(std::move(callback), std::move(life)));
    Send(Method::getEventNoticeUnreadMessage);
}

void ZendriSupport::registerSetGameSupportListener(GameSupportCallback callback, ScriptLife life) {
    AddListenerCallback(
        Key::setGameSupportCallback,
        LivingRecord<ZDRGameSupportAction, std::optional<ParamTable>>(
            std::move(life),
            [](const ParamTable* info, ZDRGameSupportAction& action,
               std::optional<ParamTable>& data) {
                // The number is cast without a range check: an action of 42 reaches the callback
                // as that value, so a switch over the enum needs a default branch.
                action = static_cast<ZDRGameSupportAction>(ReadInt(Field(info, "action")));
                data = DataObject(info);
            },
            std::move(callback)));
    Send(Method::setGameSupportCallback);
}

void ZendriSupport::showH5Page(const std::string& url) {
    Send(Method::showH5Page, ParamTable{{"url", url}});
}

bool ZendriSupport::openLinkInBrowser(const std::string& url) {
    // The reply is a temporary that lives until the end of the full expression, so its "result"
    // entry is still there while ReadFlag runs.
    return ReadFlag(Send(Method::openLinkInBrowser, ParamTable{{"url", url}})["result"]);
}

void ZendriSupport::registerReachabilityStatusChangeListener(ReachabilityCallback callback,
                                                             ScriptLife life) {
    AddListenerCallback(Key::registerReachabilityStatusChangeListener,
                        LivingRecord<ZDRReachabilityStatus>(
                            std::move(life),
                            [](const ParamTable* info, ZDRReachabilityStatus& status) {
                                // Read at 16 bits, the width of the enum's underlying type.
                                status = static_cast<ZDRReachabilityStatus>(
                                    ReadInteger<int16_t>(Field(info, "status")));
                            },
                            std::move(callback)));
    Send(Method::registerReachabilityStatusChangeListener);
}

void ZendriSupport::unRegisterReachabilityStatusChangeListener() {
    // Since no record is removed, registering, stopping and registering again leaves two records
    // under the key.
    Send(Method::unRegisterReachabilityStatusChangeListener);
}

ZDRReachabilityStatus ZendriSupport::getCurrentReachabilityStatus() {
    const ParamTable reply = Send(Method::getCurrentReachabilityStatus);
    // Covers only the lookup and the conversion. An exception from the native call itself goes on
    // to the caller.
    try {
        return static_cast<ZDRReachabilityStatus>(ReadInteger<int16_t>(reply["result"]));
    } catch (const std::exception&) {
        Orvel::Debug::LogError("推送返回结果类型出错");
        // Unknown is also the value -1, so a caller can't tell a failed read from an SDK that
        // answered -1.
        return ZDRReachabilityStatus::Unknown;
    }
}

std::string ZendriSupport::getDeviceId() {
    return ReadText(Send(Method::getDeviceId)["result"]);
}

void ZendriSupport::CommonRequest(const std::string& url, std::optional<ParamTable> args,
                                  const std::string& business, CommonRequestCallback callback,
                                  ScriptLife life) {
    // The key depends on neither url nor business, and the callback is given neither, so its
    // arguments alone don't say which request was answered.
    AddOnceCallback(
        Key::commonRequestCallback,
        LivingRecord<bool, std::optional<ParamTable>>(
            std::move(life),
            [](const ParamTable* info, bool& isSuccess, std::optional<ParamTable>& data) {
                isSuccess = ReadFlag(Field(info, "isSuccess"));
                data = DataObject(info);
            },
            std::move(callback)));
    // The "args" entry is in the request either way, and an empty table stays distinct from no
    // table. The parameter was taken by value, so its content can be moved out.
    ParamValue argsValue = args ? ParamValue(std::move(*args)) : ParamValue();
    Send(Method::commonRequest,
         ParamTable{{"url", url}, {"args", std::move(argsValue)}, {"business", business}});
}

}  // namespace Zendri::SDK

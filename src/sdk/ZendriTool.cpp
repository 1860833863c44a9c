/*
 * Turns device-tool operations into requests to the ZendriTool module and converts what comes
 * back. Synchronous operations take the "result" member of the immediate reply and read it as
 * text, number, flag or record. Asynchronous ones first register callbacks under their answer keys
 * and then send the request, so a receiver is in place before an answer can come. A registration
 * joins a function that unpacks the answer's fields with one that passes them to the listener, and
 * WithLife attaches the script life to it.
 */
#include "sdk/ZendriTool.h"

#include <utility>

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Tool;
using Key = NativeCBKey::Tool;

ParamTable Send(const char* method) {
    return NativeAgentManager::CallNative(Module::ZendriTool, method);
}

ParamTable Send(const char* method, ParamTable params) {
    return NativeAgentManager::CallNative(Module::ZendriTool, method, std::move(params));
}

// Shared path of the synchronous getters. A reply without "result" gives a null value, which the
// caller's Read function then converts. The reply is local to this call, so the member can be
// moved out instead of copied.
ParamValue Result(const char* method) {
    ParamTable reply = Send(method);
    ParamValue* result = reply.Find("result");
    return result ? std::move(*result) : ParamValue();
}

}  // namespace

std::string ZendriTool::carrier() {
    return ReadText(Result(Method::carrier));
}

std::string ZendriTool::carrierName() {
    return ReadText(Result(Method::carrierName));
}

std::string ZendriTool::platform() {
    return ReadText(Result(Method::platfom));
}

std::string ZendriTool::OSVersion() {
    return ReadText(Result(Method::OSVersion));
}

std::string ZendriTool::deviceModel() {
    return ReadText(Result(Method::deviceModel));
}

std::string ZendriTool::deviceLanguage() {
    return ReadText(Result(Method::deviceLanguage));
}

bool ZendriTool::openAppStore(const std::string& url) {
    // The reply is a temporary that lives until the end of this full expression, so its "result"
    // element can be read here without naming the table.
    return ReadFlag(Send(Method::openAppStore, ParamTable{{"url", url}})["result"]);
}

void ZendriTool::showAppReview(const std::string& ext,
                               std::shared_ptr<IAppReviewCompletedListener> listener,
                               ScriptLife life) {
    // Without a listener the call ends here and no request is sent, so the review prompt is not
    // asked for either.
    if (!listener) return;
    // Success and failure arrive under different keys, so each needs its own registration. Both
    // lambdas copy the shared pointer, which keeps the listener alive as long as either record
    // exists.
    AddListenerCallback(Key::onAppReviewCompletedSuccess,
                        WithLife(MakeCallMethodInfoA([listener] { listener->OnSuccess(); }), life));
    AddListenerCallback(
        Key::onAppReviewCompletedFailure,
        WithLife(MakeCallMethodInfo<int32_t>(
                     [](const ParamTable* info, int32_t& errorCode) {
                         errorCode = ReadInt(Field(info, "errorCode"));
                     },
                     [listener](int32_t errorCode) { listener->OnFailure(errorCode); }),
                 life));
    Send(Method::showAppReview, ParamTable{{"ext", ext}});
}

double ZendriTool::getAvailableMemory() {
    return ReadDouble(Result(Method::getAvailableMemory));
}

double ZendriTool::getUsedMemory() {
    return ReadDouble(Result(Method::getUsedMemory));
}

// The callback is registered for one answer only, unlike the review and screenshot listeners,
// which stay registered. The request carries no parameters; the answer is matched by its key
// alone.
void ZendriTool::GetUsedMemoryForApp(std::function<void(int32_t)> callback, ScriptLife life) {
    AddOnceCallback(Key::onGetUsedMemoryForAppCallback,
                    WithLife(MakeCallMethodInfo<int32_t>(
                                 [](const ParamTable* info, int32_t& usedMemory) {
                                     usedMemory = ReadInt(Field(info, "usedMemory"));
                                 },
                                 std::move(callback)),
                             life));
    Send(Method::getUsedMemoryForApp);
}

double ZendriTool::getTotalMemory() {
    return ReadDouble(Result(Method::getTotalMemory));
}

bool ZendriTool::isNotchScreen() {
    return ReadFlag(Result(Method::isNotchScreen));
}

int32_t ZendriTool::getStatusBarHeight() {
    return ReadInt(Result(Method::getStatusBarHeight));
}

void ZendriTool::enableScreenScreenshotMonitor(
    std::shared_ptr<ZendriToolScreenScreenshotListener> listener, ScriptLife life) {
    // A null listener leaves the monitor as it is: nothing is registered and the platform is not
    // asked to start watching.
    if (!listener) return;
    AddListenerCallback(
        Key::onScreenShotedCallback,
        WithLife(MakeCallMethodInfo<std::string>(
                     [](const ParamTable* info, std::string& path) {
                         path = TextForm(Field(info, "path"));
                     },
                     [listener](std::string path) { listener->OnScreenShoted(path); }),
                 life));
    Send(Method::enableScreenScreenshotMonitor);
}

void ZendriTool::disableScreenScreenshotMonitor() {
    // The callbacks go before the platform is told to stop, so a screenshot reported after this
    // call finds no listener. Removal is by key and does not single out one listener.
    NativeAgentManager::Instance().RemoveNativeCallback(Key::onScreenShotedCallback);
    Send(Method::disableScreenScreenshotMonitor);
}

int64_t ZendriTool::GetTotalDiskSpace() {
    return ReadInt64(Result(Method::getTotalDiskSpace));
}

int64_t ZendriTool::GetAvailableDiskSpace() {
    return ReadInt64(Result(Method::getAvailableDiskSpace));
}

void ZendriTool::openExternalApp(const std::string& url,
                                 std::shared_ptr<ZDROpenExternalAppListener> listener,
                                 ScriptLife life) {
    // The listener is required even for a caller that does not care about the outcome: without one
    // the other application is not opened.
    if (!listener) return;
    AddOnceCallback(Key::onOpenExternalAppCallback,
                    WithLife(MakeCallMethodInfo<bool>(
                                 [](const ParamTable* info, bool& isSuccess) {
                                     isSuccess = ReadFlag(Field(info, "isSuccess"));
                                 },
                                 [listener](bool isSuccess) { listener->OpenResult(isSuccess); }),
                             life));
    Send(Method::openExternalApp, ParamTable{{"url", url}});
}

void ZendriTool::getNotchScreen(std::shared_ptr<ZendriToolOnNotchScreenListener> listener,
                                ScriptLife life) {
    // No listener means no request; getNotchScreenSync is the variant that needs none.
    if (!listener) return;
    // The whole answer is the record; an unreadable one gives a default record.
    AddOnceCallback(Key::onNotchCompletedCallback,
                    WithLife(MakeCallMethodInfo<ZendriToolNotchProperty>(
                                 [](const ParamTable* info, ZendriToolNotchProperty& notch) {
                                     // The answer table is wrapped into a single value because
                                     // FromJson reads a whole record, not separate fields. A null
                                     // info pointer is checked before it is dereferenced and
                                     // becomes a null value.
                                     ParamValue answer = info ? ParamValue(*info) : ParamValue();
                                     notch = ZendriToolNotchProperty::FromJson(answer).value_or(
                                         ZendriToolNotchProperty{});
                                 },
                                 [listener](ZendriToolNotchProperty notch) {
                                     listener->OnNotchCompleted(notch);
                                 }),
                             life));
    // The error goes out under its own key with a code and a message. Both registrations are made
    // before the request below, since either may be the one that is answered.
    AddOnceCallback(Key::onNotchErrorCallback,
                    WithLife(MakeCallMethodInfo<int32_t, std::string>(
                                 [](const ParamTable* info, int32_t& errCode, std::string& errMsg) {
                                     errCode = ParsedInt(Field(info, "errCode"));
                                     errMsg = TextForm(Field(info, "errMsg"));
                                 },
                                 [listener](int32_t errCode, std::string errMsg) {
                                     listener->OnNotchError(errCode, errMsg);
                                 }),
                             life));
    Send(Method::getNotchScreen);
}

std::optional<ZendriTool::ZendriToolNotchProperty> ZendriTool::getNotchScreenSync() {
    // A null "result" goes through FromJson like any other value, and a record that cannot be read
    // stays std::nullopt here instead of turning into a default record as in getNotchScreen.
    return ZendriToolNotchProperty::FromJson(Result(Method::getNotchScreenSync));
}

}  // namespace Zendri::SDK

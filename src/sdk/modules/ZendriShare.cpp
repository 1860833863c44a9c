/*
 * Shares a link or a local photo by sending a parameter table to the platform side. Both
 * operations first leave a once-only record for the result, then send their request. The record's
 * reader turns the answer's number into a ZendriShareResult for the callback. All shares use the
 * same result key, so an answer is not tied to a particular request.
 */
#include "sdk/modules/ZendriShare.h"

#include <utility>

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"
#include "sdk/modules/AnswerRecords.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Share;

// Registers nothing for an empty callback; the share itself still goes out, since the callers send
// regardless.
void WaitForResult(ZendriShare::ResultCallback callback, ScriptLife life) {
    if (!callback) return;
    AddOnceCallback(NativeCBKey::Share::ResultCallback,
                    LivingRecord<ZendriShareResult>(
                        std::move(life),
                        [](const ParamTable* info, ZendriShareResult& result) {
                            result = static_cast<ZendriShareResult>(ReadInt(Field(info, "result")));
                        },
                        std::move(callback)));
}

// What the call returns is dropped, because the outcome arrives later under the result key.
void Send(const char* method, ParamTable params) {
    NativeAgentManager::CallNative(Module::ZendriShare, method, std::move(params));
}

}  // namespace

void ZendriShare::shareLink(ZendriSharePlatform platform, const std::string& url,
                            const std::string& title, const std::string& content,
                            const std::string& imageUrl, const std::string& shareName,
                            ResultCallback resultCallback, ScriptLife life) {
    // The record must be waiting before the request is sent, or an early result would find no
    // callback.
    WaitForResult(std::move(resultCallback), std::move(life));
    // The platform travels as its number, so WeChatFriends goes as 5.
    Send(Method::shareLink, ParamTable{{"platform", static_cast<int32_t>(platform)},
                                       {"url", url},
                                       {"title", title},
                                       {"content", content},
                                       {"imageUrl", imageUrl},
                                       {"shareName", shareName}});
}

void ZendriShare::sharePhoto(ZendriSharePlatform platform, const std::string& imageLocalPath,
                             const std::string& shareName, const std::string& shareContent,
                             ResultCallback resultCallback, ScriptLife life) {
    WaitForResult(std::move(resultCallback), std::move(life));
    // The photo is named by its path, and its accompanying text goes under "shareContent", where
    // shareLink uses "content".
    Send(Method::sharePhoto, ParamTable{{"platform", static_cast<int32_t>(platform)},
                                        {"imageLocalPath", imageLocalPath},
                                        {"shareName", shareName},
                                        {"shareContent", shareContent}});
}

}  // namespace Zendri::SDK

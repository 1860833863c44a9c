/*
 * Turns static calls into named requests to the platform side and hands answers back to the
 * caller. Most go through the two Send helpers, whose reply table is read at once for the status
 * and the application information and otherwise dropped. Answers that come later need a record
 * under a fixed key, added before the request leaves; the log upload instead passes its answer
 * function along with the request. Both online reports check their texts first and send nothing
 * when one is empty.
 */
#include "sdk/core/ZendriSDK.h"

#include <stdexcept>
#include <utility>

#include "engine/Debug.h"
#include "platform/SystemInfo.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::ZENDRISDK;
using Key = NativeCBKey::ZENDRISDK;
using BridgeLog = Log::SDKLog;

ParamTable Send(const char* method) {
    return NativeAgentManager::CallNative(Module::ZendriSDK, method);
}

ParamTable Send(const char* method, ParamTable params) {
    return NativeAgentManager::CallNative(Module::ZendriSDK, method, std::move(params));
}

// Sets the life before the record is moved into AddOnceCallback, since afterwards `record` no
// longer holds it. Callers test the callback first, so an empty one is not registered.
void AddOnceCompletion(int32_t key, ZendriSDK::Completion callback, ScriptLife life) {
    auto record = MakeCallMethodInfoA(std::move(callback));
    record->Life = std::move(life);
    AddOnceCallback(key, std::move(record));
}

bool IsEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// The upload's answer: an address on success, a reason otherwise; without
// the one it promises the answer is broken and the action is not called.
void AnswerUpload(const ZendriSDK::UploadLogAction& action, const ParamTable* args) {
    if (ReadFlag(Field(args, "isSuccess"))) {
        action(true, TextForm(Field(args, "url")), std::nullopt);
        return;
    }
    action(false, std::nullopt, TextForm(Field(args, "errorMsg")));
}

}  // namespace

void ZendriSDK::Init(Completion callback, ScriptLife life) {
    // The record goes in before the request, so an answer that comes during the call already finds
    // it. The key is sent even when no callback was given.
    if (callback) AddOnceCompletion(Key::InitCallback, std::move(callback), std::move(life));
    Send(Method::init, ParamTable{{"callback", Key::InitCallback}});
    SetGpuInfo();
}

void ZendriSDK::SetGpuInfo() {
    Send(Method::setGpuInfo,
         ParamTable{{"gl_renderer", Platform::SystemInfo::graphicsDeviceName()},
                    {"gl_version", Platform::SystemInfo::graphicsDeviceVersion()},
                    {"gl_vendor", Platform::SystemInfo::graphicsDeviceVendor()}});
}

void ZendriSDK::InitThirdPartySDKs(std::optional<ParamTable> options, Completion callback,
                                   ScriptLife life) {
    if (callback)
        AddOnceCompletion(Key::InitThirdSDKCallback, std::move(callback), std::move(life));
    // Without options the "options" key still goes out, holding a default ParamValue, so the
    // request has the same two keys either way.
    ParamValue sent = options ? ParamValue(std::move(*options)) : ParamValue();
    Send(Method::initThirdSDKs,
         ParamTable{{"options", std::move(sent)}, {"callback", Key::InitThirdSDKCallback}});
}

int32_t ZendriSDK::GetSDKStatus() {
    // The reply is a temporary that ends with this statement, so the number is read out here
    // instead of keeping a reference into it.
    return ReadInt(Send(Method::getSDKStatus)["result"]);
}

void ZendriSDK::setAppChannel(const std::string& channel) {
    Send(Method::setAppChannel, ParamTable{{"channel", channel}});
}

void ZendriSDK::setAppEnvironment(ZendriAppEnvironment env) {
    Send(Method::setAppEnvironment, ParamTable{{"env", static_cast<int32_t>(env)}});
}

void ZendriSDK::setAppVersion(const std::string& version) {
    Send(Method::setAppVersion, ParamTable{{"version", version}});
}

void ZendriSDK::setAppLanguage(ZendriAppLanguage language) {
    Send(Method::setAppLanguage, ParamTable{{"language", static_cast<int32_t>(language)}});
}

// Sends nothing: the member table gives SimplifiedCH the code "zh-CN", while setAppLanguage sends
// it as the number 19.
std::string ZendriSDK::getAppLanguageCodeString(ZendriAppLanguage language) {
    return EnumDescriptionHelper::EnumToDescription(language);
}

void ZendriSDK::setGameReviewing(bool reviewing) {
    Send(Method::setGameReviewing, ParamTable{{"reviewing", reviewing}});
}

void ZendriSDK::online(const std::optional<std::string>& playerId,
                       const std::optional<std::string>& playerName,
                       const std::optional<std::string>& serverId,
                       const std::optional<std::string>& appVersion,
                       const std::optional<std::string>& vipLevel) {
    // Absent and empty texts are refused alike, which also makes the dereferences below valid:
    // each optional holds a value by then.
    if (IsEmpty(playerId) || IsEmpty(playerName) || IsEmpty(serverId) || IsEmpty(appVersion) ||
        IsEmpty(vipLevel)) {
        // Written past the bridge's switch: a report that never leaves is a
        // fault of the game, not of the bridge.
        Orvel::Debug::LogError("playerId, playerName, serverId, appVersion, vipLevel 不能为空");
        return;
    }
    Send(Method::online, ParamTable{{"playerId", *playerId},
                                    {"playerName", *playerName},
                                    {"serverId", *serverId},
                                    {"version", *appVersion},
                                    {"vipLevel", *vipLevel}});
}

void ZendriSDK::Online(const ZendriPlayerInfo& playerInfo,
                       const std::optional<std::string>& gameVersion) {
    if (!playerInfo.IsValid()) {
        BridgeLog::LogError("请检查playerInfo参数[ID, Name, ServerID, VipLevel]是否为空");
        return;
    }
    if (IsEmpty(gameVersion)) {
        BridgeLog::LogError("请检查gameVersion是否为空");
        return;
    }
    // The player goes as one string of JSON, not as a nested table, unlike the flat fields of
    // online.
    Send(Method::onlineV2,
         ParamTable{{"playerInfo", playerInfo.ToJson()}, {"version", *gameVersion}});
}

void ZendriSDK::reline() {
    Send(Method::reline);
}

void ZendriSDK::offline() {
    Send(Method::offline);
}

void ZendriSDK::updateGamePlayer(const std::string& playerName, const std::string& playerId,
                                 const std::string& serverId, const std::string& sysPhoto,
                                 const std::string& extension, std::function<void(bool)> callback,
                                 ScriptLife life) {
    if (callback) {
        // The first function reads the flag out of the answer and the second receives it as a
        // bool. The request below names no callback key, so the answer must come under
        // UpdateRoleCallback to reach this record.
        auto record = MakeCallMethodInfo<bool>(
            [](const ParamTable* info, bool& isSuccess) {
                isSuccess = ReadFlag(Field(info, "isSuccess"));
            },
            std::move(callback));
        record->Life = std::move(life);
        AddOnceCallback(Key::UpdateRoleCallback, std::move(record));
    }
    Send(Method::updateGamePlayer, ParamTable{{"playerId", playerId},
                                              {"serverId", serverId},
                                              {"playerName", playerName},
                                              {"sysPhoto", sysPhoto},
                                              {"extension", extension}});
}

std::optional<ParamTable> ZendriSDK::getAppInfo() {
    const ParamTable reply = Send(Method::getAppInfo);
    // A code other than 1, or a result that reads as null, gives nothing; an object is returned,
    // and other JSON such as [1] throws. With code 1 and the result {"a":1} the caller gets a
    // table holding "a".
    if (ReadInt(reply["code"]) != 1) return std::nullopt;
    ParamValue info = BridgeJson::Read(ReadText(reply["result"]));
    if (info.IsNull()) return std::nullopt;
    ParamTable* table = info.Get<ParamTable>();
    if (!table)
        throw std::runtime_error(std::string("getAppInfo: the result is a ") + info.TypeName() +
                                 ", not an object");
    return std::move(*table);
}

void ZendriSDK::SetChinaVersion(bool isChinaVersion) {
    Send(Method::setChinaVersion, ParamTable{{"isChinaVersion", isChinaVersion}});
}

void ZendriSDK::UploadLog(UploadLogAction action, ScriptLife life) {
    // Without an action `answer` stays empty, but the upload is still requested.
    OrvelAgent::Callback answer;
    if (action)
        answer = [action = std::move(action)](const ParamTable* args) {
            AnswerUpload(action, args);
        };
    OrvelAgent::Instance().Orvel2SDK(Module::ZendriSDK, Method::uploadLog, ParamTable{},
                                     std::move(answer), RegisterType::AsyncCallback,
                                     std::move(life));
}

void ZendriSDK::setLogLevel(ZendriLogLevel level) {
    // Each level is the sum of the ZendriLogFlag bits up to it: Info is 7 = 1 + 2 + 4, so it
    // covers Error, Warning and Info but not Debug, whose bit is 8.
    Send(Method::setLogLevel, ParamTable{{"level", static_cast<int32_t>(level)}});
}

void ZendriSDK::SetLogEnabled(bool enabled) {
    BridgeLog::SetLogEnabled(enabled);
}

void ZendriSDK::Log(ZendriLogFlag flag, const std::string& msg, const std::string& subTag) {
    ParamTable params{{"flag", static_cast<int32_t>(flag)}, {"msg", msg}};
    if (!subTag.empty()) params.Set("subTag", subTag);
    Send(Method::log, std::move(params));
}

// This and the wrappers below only choose the flag, one bit each from Error 1 to Verbose 16, and
// leave the sub-tag rule to Log.
void ZendriSDK::LogError(const std::string& msg, const std::string& subTag) {
    Log(ZendriLogFlag::Error, msg, subTag);
}

void ZendriSDK::LogWarning(const std::string& msg, const std::string& subTag) {
    Log(ZendriLogFlag::Warning, msg, subTag);
}

void ZendriSDK::LogInfo(const std::string& msg, const std::string& subTag) {
    Log(ZendriLogFlag::Info, msg, subTag);
}

void ZendriSDK::LogDebug(const std::string& msg, const std::string& subTag) {
    Log(ZendriLogFlag::Debug, msg, subTag);
}

void ZendriSDK::LogVerbose(const std::string& msg, const std::string& subTag) {
    Log(ZendriLogFlag::Verbose, msg, subTag);
}

}  // namespace Zendri::SDK

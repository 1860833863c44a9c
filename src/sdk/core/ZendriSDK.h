#pragma once
// The platform SDK's lifecycle module: two-stage start-up, its status, the
// application's settings, the player's online reports and profile, the
// application information, the log upload and the SDK's own log. Requests go
// on the callback-key transport (the log upload on the session transport);
// nothing is kept here. Main thread only.
//
// Operations that take a callback also take the life of the script
// environment the callback reaches into, when it does.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/bridge/EnumDescriptionHelper.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/core/ZendriPlayerInfo.h"

namespace Zendri::SDK {

// Sent as 32-bit numbers.
enum class ZendriAppEnvironment : int32_t { Unknow = 0, Debug = 10, Beta = 20, Release = 30 };
enum class ZendriLogLevel : int32_t {
    Off = 0,
    Error = 1,
    Warning = 3,
    Info = 7,
    Debug = 15,
    Verbose = 31
};
enum class ZendriLogFlag : int32_t { Error = 1, Warning = 2, Info = 4, Debug = 8, Verbose = 16 };

enum class ZendriAppLanguage : int32_t {
    Arabic = 0,
    English = 1,
    Deutsch = 2,
    Spanish = 3,
    French = 4,
    Russian = 5,
    Italian = 6,
    Portugal = 7,
    Farsi = 8,
    Turkey = 9,
    Korea = 10,
    Japanese = 11,
    Thailand = 12,
    Indonesia = 13,
    Polski = 14,
    Romanian = 15,
    Dutch = 16,
    Vietnamese = 17,
    Sweden = 18,
    SimplifiedCH = 19,
    TraditionalCH = 20,
    Malay = 21,
};

// Every language carries the code the platform side knows it by.
template <>
struct EnumMembers<ZendriAppLanguage> {
    using L = ZendriAppLanguage;
    static constexpr EnumMember<L> list[] = {
        {L::Arabic, "Arabic", "ar"},
        {L::English, "English", "en"},
        {L::Deutsch, "Deutsch", "de"},
        {L::Spanish, "Spanish", "es"},
        {L::French, "French", "fr"},
        {L::Russian, "Russian", "ru"},
        {L::Italian, "Italian", "it"},
        {L::Portugal, "Portugal", "pt"},
        {L::Farsi, "Farsi", "fa"},
        {L::Turkey, "Turkey", "tr"},
        {L::Korea, "Korea", "ko"},
        {L::Japanese, "Japanese", "ja"},
        {L::Thailand, "Thailand", "th"},
        {L::Indonesia, "Indonesia", "id"},
        {L::Polski, "Polski", "pl"},
        {L::Romanian, "Romanian", "ro"},
        {L::Dutch, "Dutch", "nl"},
        {L::Vietnamese, "Vietnamese", "vi"},
        {L::Sweden, "Sweden", "sv"},
        {L::SimplifiedCH, "SimplifiedCH", "zh-CN"},
        {L::TraditionalCH, "TraditionalCH", "zh-TW"},
        {L::Malay, "Malay", "ms"},
    };
};

class ZendriSDK {
public:
    using Completion = std::function<void()>;
    // (isSuccess, url on success, error message on failure)
    using UploadLogAction =
        std::function<void(bool, std::optional<std::string>, std::optional<std::string>)>;

    ZendriSDK() = delete;

    // First stage; the completion (when given) waits on InitCallback. Then
    // tells the platform side which graphics device runs the game.
    static void Init(Completion callback, ScriptLife life = {});
    // Second stage; the completion (when given) waits on InitThirdSDKCallback.
    static void InitThirdPartySDKs(std::optional<ParamTable> options, Completion callback,
                                   ScriptLife life = {});
    // 0 while the SDK is not ready.
    static int32_t GetSDKStatus();

    static void setAppChannel(const std::string& channel);
    static void setAppEnvironment(ZendriAppEnvironment env);
    static void setAppVersion(const std::string& version);
    static void setAppLanguage(ZendriAppLanguage language);
    static std::string getAppLanguageCodeString(ZendriAppLanguage language);
    static void setGameReviewing(bool reviewing);

    // The older report: every text must be given and non-empty.
    static void online(const std::optional<std::string>& playerId,
                       const std::optional<std::string>& playerName,
                       const std::optional<std::string>& serverId,
                       const std::optional<std::string>& appVersion,
                       const std::optional<std::string>& vipLevel);
    static void Online(const ZendriPlayerInfo& playerInfo,
                       const std::optional<std::string>& gameVersion);
    static void reline();
    static void offline();
    static void updateGamePlayer(const std::string& playerName, const std::string& playerId,
                                 const std::string& serverId, const std::string& sysPhoto,
                                 const std::string& extension, std::function<void(bool)> callback,
                                 ScriptLife life = {});
    // Nothing unless the reply's code is 1 and its result holds an object.
    static std::optional<ParamTable> getAppInfo();
    static void SetChinaVersion(bool isChinaVersion);
    static void UploadLog(UploadLogAction action, ScriptLife life = {});

    static void setLogLevel(ZendriLogLevel level);
    // The bridge's own log switch; nothing is sent.
    static void SetLogEnabled(bool enabled);
    // An empty sub-tag is left out.
    static void Log(ZendriLogFlag flag, const std::string& msg, const std::string& subTag);
    static void LogError(const std::string& msg, const std::string& subTag);
    static void LogWarning(const std::string& msg, const std::string& subTag);
    static void LogInfo(const std::string& msg, const std::string& subTag);
    static void LogDebug(const std::string& msg, const std::string& subTag);
    static void LogVerbose(const std::string& msg, const std::string& subTag);

private:
    static void SetGpuInfo();
};

}  // namespace Zendri::SDK

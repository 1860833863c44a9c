/*
 * Turns loosely typed Lua values into the arguments of the SDK's event, crash and player calls,
 * and runs the crash client's start and the readiness wait. Script tables pass through the unnamed
 * namespace's helpers: TextOf makes a string of a value, TextPairs and NumberedTexts divide a
 * table by key type, and FramesOf builds stack frames through FrameOf. Entries of the wrong kind
 * are left out or replaced by a default, so a badly formed trace still yields a report. The two
 * start-up waits are coroutines that suspend between steps instead of blocking.
 */
#include "sdk/core/Utils.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/Log.h"
#include "engine/Debug.h"
#include "platform/CrashReportClient.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/core/ZDRFirebaseCrashReport.h"
#include "sdk/core/ZendriEventReport.h"

namespace Utils {

namespace {

using Zendri::SDK::ParamTable;
using Zendri::SDK::ParamValue;
using Zendri::SDK::ZendriAppLanguage;
using Zendri::SDK::ZendriSDK;
using Client = Platform::CrashReportClient;

// A script number as text: integers by their digits, other numbers in the
// bridge's round-trip form.
std::string NumberText(const Lua::Value& value) {
    const double number = value.As<double>();
    constexpr double kIntegerLimit = 9223372036854775808.0;  // 2^63
    // The bound is strict because 2^63 itself does not fit an int64_t. A whole number such as 3.0
    // becomes "3", while 0.5 fails the trunc test and goes on to the JSON writer.
    if (std::trunc(number) == number && std::abs(number) < kIntegerLimit)
        return std::to_string(value.As<int64_t>());
    // NaN and the infinities both fail the test above, and JSON has no number form for them, so
    // they get fixed words before the writer is reached.
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    return Zendri::SDK::BridgeJson::Write(ParamValue(number));
}

// What a script value reads as where the platform side wants a text; values
// without a text of their own give their kind.
std::string TextOf(const Lua::Value& value) {
    switch (value.Type()) {
        case LUA_TNIL:
            // Nil gives an empty string and not the word "nil", so a missing frame field reads as
            // empty.
            return {};
        case LUA_TSTRING:
            return value.As<std::string>();
        case LUA_TNUMBER:
            return NumberText(value);
        case LUA_TBOOLEAN:
            return value.As<bool>() ? "True" : "False";
        default:
            return value.TypeName();
    }
}

// Keeps the string-keyed entries only: {level = 3, [1] = "x"} yields just level with the text "3".
// A missing table gives an empty ParamTable, which the event calls receive as present and not as
// null.
ParamTable TextPairs(const std::optional<Lua::Table>& args) {
    ParamTable table;
    if (!args) return table;
    args->ForEach([&table](const Lua::Value& key, const Lua::Value& value) {
        if (key.Type() == LUA_TSTRING) table.Set(key.As<std::string>(), TextOf(value));
    });
    return table;
}

// The counterpart of TextPairs: only values under number keys are taken. The keys themselves are
// dropped, so the texts stand in the order in which ForEach visits them.
std::vector<std::string> NumberedTexts(const std::optional<Lua::Table>& args) {
    std::vector<std::string> texts;
    if (!args) return texts;
    args->ForEach([&texts](const Lua::Value& key, const Lua::Value& value) {
        if (key.Type() == LUA_TNUMBER) texts.push_back(TextOf(value));
    });
    return texts;
}

int32_t LineOf(const Lua::Value& value) {
    if (value.Type() != LUA_TNUMBER) return 0;
    const double line = value.As<double>();
    // The range is tested before the cast because converting an out-of-range or NaN double to
    // int32_t is undefined behaviour. Fractions are cut off, so 12.9 gives 12.
    if (!std::isfinite(line) || line < std::numeric_limits<int32_t>::min() ||
        line > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(line);
}

Zendri::SDK::ZDRFIRStackFrame FrameOf(const Lua::Table& entry) {
    Zendri::SDK::ZDRFIRStackFrame frame;
    frame.fileName = TextOf(entry.RawGet<Lua::Value>("file"));
    // The defining line is folded into the method name, as the frame has just one line field and
    // that holds the current line. A func of "Update" with funcline 12 gives "Update@line:12";
    // with both missing, "@line:" remains.
    frame.methodName = TextOf(entry.RawGet<Lua::Value>("func")) +
                       "@line:" + TextOf(entry.RawGet<Lua::Value>("funcline"));
    frame.lineNumber = LineOf(entry.RawGet<Lua::Value>("line"));
    frame.className = "lua";
    return frame;
}

std::vector<Zendri::SDK::ZDRFIRStackFrame> FramesOf(const Lua::Value& stack) {
    std::vector<Zendri::SDK::ZDRFIRStackFrame> frames;
    if (stack.Type() != LUA_TTABLE) return frames;
    stack.As<Lua::Table>().ForEach([&frames](const Lua::Value& key, const Lua::Value& value) {
        // Entries that are not tables are skipped one by one, so a damaged entry costs its own
        // frame and not the whole stack.
        if (key.Type() == LUA_TNUMBER && value.Type() == LUA_TTABLE)
            frames.push_back(FrameOf(value.As<Lua::Table>()));
    });
    return frames;
}

}  // namespace

Orvel::Task<void> InitializeCrashlytics() {
    Client::SetLogLevel(Client::LogLevel::Error);
    const Client::DependencyStatus status = co_await Client::CheckAndFixDependenciesAsync();
    // The client's instance and settings are touched only once the dependencies are available. On
    // any other status the task still completes normally, so a caller can't tell from it that
    // collection stayed off.
    if (status != Client::DependencyStatus::Available) {
        Orvel::Debug::LogErrorFormat("Could not resolve all Firebase dependencies: {0}",
                                     Client::StatusName(status));
        co_return;
    }
    Client::DefaultInstance();
    Client::SetReportUncaughtExceptionsAsFatal(false);
    Client::SetCollectionEnabled(true);
}

Orvel::Task<void> InitializeCrashReporting() {
    return InitializeCrashlytics();
}

// The test comes before the delay, so an SDK that is ready completes the task without waiting.
// Each round also writes the status line that GetIsSDKInitComplete logs.
Orvel::Task<void> WaitSDKInitComplete() {
    while (!GetIsSDKInitComplete()) co_await Orvel::Delay(0.01f);
}

bool GetIsSDKInitComplete() {
    Orvel::Debug::Log("当前SDK状态:" + std::to_string(ZendriSDK::GetSDKStatus()));
    return ZendriSDK::GetSDKStatus() != 0;
}

void ReportCustomEvent(const std::string& eventName, const std::optional<Lua::Table>& eventArgs,
                       const std::optional<Lua::Table>& platfromArgs) {
    Zendri::SDK::ZendriEventReport::reportCustomEvent(eventName, TextPairs(eventArgs),
                                                      NumberedTexts(platfromArgs));
}

void ZDRReportEvent(const std::string& eventName, const std::optional<Lua::Table>& eventArgs) {
    Zendri::SDK::ZendriEventReport::ZDRReportEvent(eventName, TextPairs(eventArgs));
}

// Passes the optional on untouched, unlike ZDRReportEvent above, where a missing script table
// turns into an empty one.
void ReportEvent(const std::string& eventName, std::optional<ParamTable> eventArgs) {
    Zendri::SDK::ZendriEventReport::ZDRReportEvent(eventName, std::move(eventArgs));
}

void UpdateGamePlayer(const std::string& playerName, const std::string& playerId,
                      const std::string& serverId, const std::string& sysPhoto) {
    // The empty table is serialised once, on the first call, and the text is reused for later
    // updates.
    static const std::string emptyExtension = Zendri::SDK::BridgeJson::Write(ParamTable{});
    ZendriSDK::updateGamePlayer(
        playerName, playerId, serverId, sysPhoto, emptyExtension, [](bool isSuccess) {
            Common::Log::Debug(Orvel::Debug::Format("用户角色更新回调{0}", isSuccess));
        });
}

void ReportException(const Lua::Table& traceInfo) {
    const Lua::Value head = traceInfo.RawGet<Lua::Value>("errHead");
    std::optional<std::string> reason;
    // A nil head leaves the reason unset, which is sent as null; an empty string stays an empty
    // string.
    if (!head.IsNil()) reason = TextOf(head);
    Zendri::SDK::ZDRFirebaseCrashReport::recordException(
        "lua_exception", std::move(reason), FramesOf(traceInfo.RawGet<Lua::Value>("errStack")));
}

ZendriAppLanguage GetSDKLanguageEnum(const std::optional<std::string>& language) {
    if (!language) return ZendriAppLanguage::English;
    // Malay has a code but no place in the game's language settings: like any
    // unknown code it falls back to English.
    for (const auto& member : Zendri::SDK::EnumMembers<ZendriAppLanguage>::list) {
        // The code must match exactly, including case. The first matching member of the list wins.
        if (member.value != ZendriAppLanguage::Malay && *language == member.description)
            return member.value;
    }
    return ZendriAppLanguage::English;
}

}  // namespace Utils

#pragma once
// The platform SDK's members of the scripts' toolbox `Utils`: one-line calls
// for the boot's funnel events and the crash-reporting start, the SDK
// readiness test, the player profile update, the report of script errors and
// the mapping from language codes to the SDK's language numbers. The rest of
// the toolbox belongs to the application core. Main thread only.
#include <optional>
#include <string>

#include "engine/Task.h"
#include "native/LuaRef.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/core/ZendriSDK.h"

namespace Utils {

// Starts the crash-reporting client: errors-only logging, its dependencies
// checked and repaired, then (on the main thread) collection on with uncaught
// errors not reported as fatal, or one error line when a dependency is
// missing. A failure on the way fails the task.
Orvel::Task<void> InitializeCrashlytics();
// The boot sequence's name for the same start.
Orvel::Task<void> InitializeCrashReporting();
// Completes once GetIsSDKInitComplete is true, testing every 10 ms; it never
// gives up.
Orvel::Task<void> WaitSDKInitComplete();
// Logs the SDK's status, then asks again and answers whether it is not 0.
bool GetIsSDKInitComplete();

// The script tables' text-keyed pairs become the event's parameters (values
// as text); the number-keyed values of `platfromArgs` name its channels.
// Missing tables have no pairs.
void ReportCustomEvent(const std::string& eventName, const std::optional<Lua::Table>& eventArgs,
                       const std::optional<Lua::Table>& platfromArgs);
void ZDRReportEvent(const std::string& eventName, const std::optional<Lua::Table>& eventArgs);
// The boot's funnel events pass no table: they reach the platform side as
// "parameters": null.
void ReportEvent(const std::string& eventName,
                 std::optional<Zendri::SDK::ParamTable> eventArgs = std::nullopt);
void UpdateGamePlayer(const std::string& playerName, const std::string& playerId,
                      const std::string& serverId, const std::string& sysPhoto);
// Reports a script error from its trace table ("errHead", "errStack" of
// frames with "file", "func", "funcline", "line"). The error reporter must
// not fail the error handler: fields that are missing or of the wrong kind
// are reported empty (a line as 0), and a trace without "errStack" is
// reported without frames.
void ReportException(const Lua::Table& traceInfo);
// The member whose code is exactly the text; English for anything else.
Zendri::SDK::ZendriAppLanguage GetSDKLanguageEnum(const std::optional<std::string>& language);

}  // namespace Utils

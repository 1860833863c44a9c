#include "sdk/core/AnalyticsEcho.h"

#include <utility>

#include "core/Log.h"
#include "platform/SdkSimulator.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

void AnalyticsEcho::Install() {
    Platform::SdkSimulator::Behaviour echo;
    echo.replyFn = [](const Platform::SdkSimulator::Request& request) {
        if (const auto name = EventName(request.text))
            Common::Log::Info("analytics event " + *name);
        return std::string(R"({"code":1})");
    };
    Platform::SdkSimulator::Set(Module::ZendriEventReport,
                                NativeMethod::EventReport::ZDRReportEvent, std::move(echo));
}

// The request is read by the bridge's own JSON reader, which scans it once
// and bounds its nesting: the name is script text of any length.
std::optional<std::string> AnalyticsEcho::EventName(std::string_view requestText) {
    ParamValue request;
    std::string error;
    if (!BridgeJson::TryRead(requestText, request, error)) return std::nullopt;
    const ParamValue& params = Field(request.Get<ParamTable>(), "method_params");
    const std::string* name = Field(params.Get<ParamTable>(), "eventName").Get<std::string>();
    if (name == nullptr) return std::nullopt;
    return *name;
}

}  // namespace Zendri::SDK

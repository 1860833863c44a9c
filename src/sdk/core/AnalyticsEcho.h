#pragma once
// Headless, the platform's analytics go nowhere: gamehost shows each event
// the scripts report in its log instead ("analytics event 10113012"), so a
// reader sees the boot's stages.
//
//     AnalyticsEcho::Install();   // after the SDK simulator's reset
#include <optional>
#include <string>
#include <string_view>

namespace Zendri::SDK {

class AnalyticsEcho {
public:
    AnalyticsEcho() = delete;

    // Answers the simulator's event-report requests ("vrk_ZDRReportEvent")
    // with {"code":1} and logs "analytics event " and the event's name.
    static void Install();

    // The "eventName" text of such a request's "method_params"; nothing when
    // the request text is no JSON object or names no event.
    static std::optional<std::string> EventName(std::string_view requestText);
};

}  // namespace Zendri::SDK

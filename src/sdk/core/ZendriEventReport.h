#pragma once
// The platform SDK's analytics module: fixed funnel events, custom events
// routed to named channels, the SDK's own event, error and client reports,
// and the advertising-strategy query. Every operation is one request on the
// callback-key transport; nothing is kept here. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

// The channels a custom event may be routed to.
struct ZDRTracePlatform {
    ZDRTracePlatform() = delete;

    static constexpr const char* Zendri = "Zendri";
    static constexpr const char* Facebook = "Facebook";
    static constexpr const char* Firebase = "Firebase";
    static constexpr const char* Adjust = "Adjust";
    static constexpr const char* TTTracker = "TTTracker";
};

class FetchAdStrategyCompletionHandler {
public:
    virtual ~FetchAdStrategyCompletionHandler() = default;
    // `response` is nothing when the answer's "response" is not an object.
    virtual void OnCompleted(bool isSuccess, bool isMatch, const ParamTable* response) = 0;
};

class ZendriEventReport {
public:
    ZendriEventReport() = delete;

    static void reportFinishGuide();
    static void reportLevel(int32_t level);
    static void reportStartCheckout();
    static void reportCancelPay();
    static void reportPay(const std::string& purchase);
    static void reportJoinGroup();
    static void reportAlliance();
    static void reportPvp();
    // Without parameters the request carries none.
    static void reportEnterGameStore(std::optional<ParamTable> parameters);
    // Sends nothing without an amount; a missing currency or table goes as null.
    static void ReportPurchase(std::optional<std::string> goodsAmount,
                               std::optional<std::string> currency,
                               std::optional<ParamTable> parameters);
    static void reportEnterGiftBagStore();
    static void reportGetGift();
    // The platform side still calls this event "gold".
    static void reportConsumerVirtualCurrency();
    static void reportShare();
    // `platforms` are ZDRTracePlatform names.
    static void reportCustomEvent(const std::string& eventName,
                                  std::optional<ParamTable> parameters,
                                  std::vector<std::string> platforms);
    // A missing table goes as "parameters": null.
    static void ZDRReportEvent(const std::string& eventName, std::optional<ParamTable> parameters);
    static void ZDRReportError(const std::string& eventName, const std::string& errorMsg);
    // The platform side reads this one's table as "eventParameter".
    static void ZDRReportClient(const std::string& eventName, std::optional<ParamTable> parameters);
    // Needs "plan" and "match_item" in the table; the answer comes on
    // NativeCBKey::EventReport::getAdvertisingStrategyCallabck. `life` is the
    // script environment a script handler belongs to.
    static void FetchAdStrategy(std::optional<ParamTable> parameters,
                                std::shared_ptr<FetchAdStrategyCompletionHandler> completionHandler,
                                ScriptLife life = {});
};

}  // namespace Zendri::SDK

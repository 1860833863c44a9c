/*
 * Sends gameplay, purchase and custom events to the platform side as named requests of one module,
 * through the two Send overloads. Most methods are fire-and-forget: they build a ParamTable, if
 * they need one, and return without a result. FetchAdStrategy alone expects an answer, so it
 * registers a callback record before it sends. How a missing optional is treated differs by
 * method: it may be sent as null, become an empty table, select the request without parameters or
 * stop the call.
 */
#include "sdk/core/ZendriEventReport.h"

#include <utility>

#include "engine/Debug.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::EventReport;

void Send(const char* method) {
    NativeAgentManager::CallNative(Module::ZendriEventReport, method);
}

void Send(const char* method, ParamTable params) {
    NativeAgentManager::CallNative(Module::ZendriEventReport, method, std::move(params));
}

// Keeps the key in the request when the optional is empty, with null as its value. It serves both
// texts and whole tables.
template <class T>
ParamValue OrNull(std::optional<T> value) {
    return value ? ParamValue(std::move(*value)) : ParamValue();
}

// The platform side needs both keys to pick a plan; without them the request
// is pointless, so it is never sent.
bool HasStrategyKeys(const std::optional<ParamTable>& parameters) {
    // The tests stop at the first failure, so a table lacking both keys logs only the one about
    // plan. Just the presence of the keys is tested; their values go on unread.
    if (!parameters) {
        Orvel::Debug::LogError("参数为空, 请添加必传参数:plan和match_item");
        return false;
    }
    if (!parameters->Contains("plan")) {
        Orvel::Debug::LogError("plan参数为空");
        return false;
    }
    if (!parameters->Contains("match_item")) {
        Orvel::Debug::LogError("match_item参数为空");
        return false;
    }
    return true;
}

}  // namespace

void ZendriEventReport::reportFinishGuide() {
    Send(Method::reportFinishGuide);
}

void ZendriEventReport::reportLevel(int32_t level) {
    Send(Method::reportLevel, ParamTable{{"level", level}});
}

void ZendriEventReport::reportStartCheckout() {
    Send(Method::reportStartCheckout);
}

void ZendriEventReport::reportCancelPay() {
    Send(Method::reportCancelPay);
}

void ZendriEventReport::reportPay(const std::string& purchase) {
    Send(Method::reportPay, ParamTable{{"purchase", purchase}});
}

void ZendriEventReport::reportJoinGroup() {
    Send(Method::reportJoinGroup);
}

void ZendriEventReport::reportAlliance() {
    Send(Method::reportAlliance);
}

void ZendriEventReport::reportPvp() {
    Send(Method::reportPvp);
}

void ZendriEventReport::reportEnterGameStore(std::optional<ParamTable> parameters) {
    // Without a table this uses the Send that takes no parameters, so the request has no
    // "parameters" key at all, unlike ReportPurchase, which sends the key with null.
    if (!parameters) return Send(Method::reportEnterGameStore);
    Send(Method::reportEnterGameStore, ParamTable{{"parameters", std::move(*parameters)}});
}

void ZendriEventReport::ReportPurchase(std::optional<std::string> goodsAmount,
                                       std::optional<std::string> currency,
                                       std::optional<ParamTable> parameters) {
    // The amount is the one required field: if it is missing or empty, the whole event is dropped
    // silently. A missing currency does not stop the event.
    if (!goodsAmount || goodsAmount->empty()) return;
    Send(Method::reportPurchase, ParamTable{{"goodsAmount", std::move(*goodsAmount)},
                                            {"currency", OrNull(std::move(currency))},
                                            {"parameters", OrNull(std::move(parameters))}});
}

void ZendriEventReport::reportEnterGiftBagStore() {
    Send(Method::reportEnterGiftBagStore);
}

void ZendriEventReport::reportGetGift() {
    Send(Method::reportGetGift);
}

void ZendriEventReport::reportConsumerVirtualCurrency() {
    // The native method's name differs from this function's, so a search for one won't find the
    // other.
    Send(Method::reportConsumerGold);
}

void ZendriEventReport::reportShare() {
    Send(Method::reportShare);
}

void ZendriEventReport::reportCustomEvent(const std::string& eventName,
                                          std::optional<ParamTable> parameters,
                                          std::vector<std::string> platforms) {
    // A missing parameter table is sent as null, whereas the platforms are a plain vector and
    // their key is present even when it is empty.
    Send(Method::reportCustomEvent, ParamTable{{"eventName", eventName},
                                               {"parameters", OrNull(std::move(parameters))},
                                               {"platforms", ParamValue(platforms)}});
}

void ZendriEventReport::ZDRReportEvent(const std::string& eventName,
                                       std::optional<ParamTable> parameters) {
    Send(Method::ZDRReportEvent,
         ParamTable{{"eventName", eventName}, {"parameters", OrNull(std::move(parameters))}});
}

void ZendriEventReport::ZDRReportError(const std::string& eventName, const std::string& errorMsg) {
    Send(Method::ZDRReportError, ParamTable{{"eventName", eventName}, {"errorMsg", errorMsg}});
}

void ZendriEventReport::ZDRReportClient(const std::string& eventName,
                                        std::optional<ParamTable> parameters) {
    // This request uses the key "eventParameter", and a missing table becomes an empty one here
    // instead of null.
    Send(Method::ZDRReportClient,
         ParamTable{{"eventName", eventName},
                    {"eventParameter", parameters ? std::move(*parameters) : ParamTable{}}});
}

void ZendriEventReport::FetchAdStrategy(
    std::optional<ParamTable> parameters,
    std::shared_ptr<FetchAdStrategyCompletionHandler> completionHandler, ScriptLife life) {
    // Checked before anything is registered, so a rejected call leaves no record behind. The
    // handler is not told about the rejection; only the log shows it.
    if (!HasStrategyKeys(parameters)) return;
    // Without a handler the request still goes out, but no record is registered for its answer.
    if (completionHandler) {
        // The record has two halves: the first function reads the answer's fields into typed
        // values, the second passes them to the handler. The captured shared_ptr keeps the handler
        // alive for as long as the record's function exists.
        auto record = MakeCallMethodInfo<bool, bool, std::optional<ParamTable>>(
            [](const ParamTable* info, bool& isSuccess, bool& isMatch,
               std::optional<ParamTable>& response) {
                isSuccess = ParsedFlag(Field(info, "isSuccess"));
                isMatch = ParsedFlag(Field(info, "isMatch"));
                // A response that is absent or not a table leaves the optional empty, and the
                // handler then receives a null pointer.
                if (const ParamTable* table = AsTable(Field(info, "response"))) response = *table;
            },
            [completionHandler](bool isSuccess, bool isMatch, std::optional<ParamTable> response) {
                // The pointer refers to this lambda's own parameter, so it is valid only during
                // OnCompleted; a handler that needs the table later must copy it.
                completionHandler->OnCompleted(isSuccess, isMatch, response ? &*response : nullptr);
            });
        // The life has to be attached before the record is moved into the registry on the next
        // step.
        record->Life = std::move(life);
        // Registered ahead of the Send below, so that an answer arriving during that call already
        // finds its callback.
        AddOnceCallback(NativeCBKey::EventReport::getAdvertisingStrategyCallabck,
                        std::move(record));
    }
    // Dereferencing is sound because HasStrategyKeys has already turned away an empty optional.
    Send(Method::getAdvertisingStrategy, ParamTable{{"parameters", std::move(*parameters)}});
}

}  // namespace Zendri::SDK

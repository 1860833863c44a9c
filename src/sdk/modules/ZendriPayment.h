#pragma once
// The platform SDK's store: starting it for one pay channel, product and
// subscription lists with their local prices, purchases and subscriptions,
// restoring transactions, the subscription view, and the business
// information the platform side asks the game for. Results come later on
// the payment keys (purchases, the start, business-info requests) or on the
// request's session (product lists). Main thread only.
//
// Operations that keep a callback take the life of the script environment
// the callback reaches into, when it does.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/IPaymentCallback.h"
#include "sdk/modules/ZDRPayInfo.h"
#include "sdk/modules/ZDRProductInfo.h"
#include "sdk/modules/ZDRPurchaseState.h"

namespace Zendri::SDK {

class ZendriPayment {
public:
    using ProductListCallback = std::function<void(bool, std::vector<ZDRProductInfo>)>;
    using PurchaseCallback = std::function<void(ZDRPurchaseState, std::string)>;

    // Every call adds a listener on the start result and one on the
    // business-info request, both for good: later answers reach every
    // listener given so far. Each record lives as long as its life.
    static void init(int32_t payChannel, std::shared_ptr<IPaymentCallback> callback,
                     ScriptLife onInitLife = {}, ScriptLife bizInfoLife = {});
    // An empty id list answers (false, {}) at once and sends nothing; without
    // a callback nothing happens; no list at all is sent as null.
    static void requestProductList(const std::optional<std::vector<std::string>>& productIds,
                                   ProductListCallback callback, ScriptLife life = {});
    static void requestSubscribeProductList(
        const std::optional<std::vector<std::string>>& productIds, ProductListCallback callback,
        ScriptLife life = {});
    // One answer on the shared result key cannot tell two purchases apart, so
    // while an earlier purchase or subscription still waits for its result a
    // new one is refused: nothing is sent and the callback hears
    // ErrorDevelopError at once.
    static void purchase(const ZDRPayInfo& payInfo, PurchaseCallback callback,
                         ScriptLife life = {});
    static void subscribe(const ZDRPayInfo& payInfo, PurchaseCallback callback,
                          ScriptLife life = {});
    static void restoreTransaction();
    static void onBizInfoResponse(std::optional<ParamTable> bizInfo);
    static void openSubsProductView(int32_t payChannel);
    // The platform side has no such operation to answer: nothing is sent and
    // the callback is never called.
    static void restorePurchases(const std::function<void(bool)>& callback);

    // The request table of a purchase: every property under its name with the
    // first letter lower-cased, unset texts as null.
    static ParamTable formatPayInfo(const ZDRPayInfo& payInfo);

    // Answer readers; a product or status list that is not a list of JSON
    // object texts raises std::runtime_error.
    static void OnInitParse(const ParamTable* info, bool& isSuccess);
    static void ProductListCompletionParse(const ParamTable* info, bool& isSuccess,
                                           std::vector<ZDRProductInfo>& products);
    static void PurchaseCompletionParse(const ParamTable* info, ZDRPurchaseState& state,
                                        std::string& message);
    static void SubscriptionStatusCompletionParse(const ParamTable* info, bool& isSuccess,
                                                  std::vector<ZDRSubscriptionStatus>& statusList);
};

}  // namespace Zendri::SDK

/*
 * Sends store operations to the platform side and turns its answers into typed results. Product
 * lists go through an OrvelAgent session, where each request carries its own answer function. The
 * start, business-info requests and purchases instead leave records under fixed keys in
 * NativeAgentManager, added before the request is sent. Purchases and subscriptions share one
 * result key, so both go through Buy, which looks at the records waiting there first. The public
 * Parse methods are the readers those records and sessions use to unpack an answer table.
 */
#include "sdk/modules/ZendriPayment.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/CallMethodInfo.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Payment;
using Key = NativeCBKey::Payment;

// Keeps unset apart from empty: an unset text goes as null, while an empty one stays a text.
ParamValue TextOrNull(const std::optional<std::string>& text) {
    return text ? ParamValue(*text) : ParamValue();
}

void Send(const char* method, ParamValue params = {}) {
    NativeAgentManager::CallNative(Module::ZendriPayment, method, std::move(params));
}

// A list that arrives as JSON texts of objects, each read into a table.
std::vector<ParamTable> ObjectTexts(const ParamTable* info, const char* key) {
    // Writing the value as JSON and reading it back gives a local list that no longer depends on
    // the answer table.
    const ParamValue list = BridgeJson::Read(BridgeJson::Write(Field(info, key)));
    const ParamList* items = list.Get<ParamList>();
    if (!items) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    std::vector<ParamTable> tables;
    tables.reserve(items->size());
    for (const ParamValue& item : *items) {
        const std::string* text = item.Get<std::string>();
        // An item that is not a text yields an empty value, so it ends in the same error below as
        // a text that parses to something other than an object.
        ParamValue read = text ? BridgeJson::Read(*text) : ParamValue();
        ParamTable* table = read.Get<ParamTable>();
        if (!table)
            throw std::runtime_error(std::string("an item of \"") + key +
                                     "\" is not the JSON text of an object");
        // The table is moved out of read, which is local to this pass of the loop.
        tables.push_back(std::move(*table));
    }
    return tables;
}

// Records on the result key whose script environment is still there.
bool PurchaseWaiting() {
    const auto& registry = NativeAgentManager::Instance()._mCallBackDic;
    const auto found = registry.find(Key::purchaseCompletionCallback);
    if (found == registry.end()) return false;
    // A record whose life has ended does not count, so a purchase left by a closed script
    // environment does not block the next one. An empty record list gives false.
    return std::any_of(found->second->begin(), found->second->end(),
                       [](const CallMethodInfoPtr& record) { return !record->Life.Ended(); });
}

void RequestList(const char* method, const std::optional<std::vector<std::string>>& productIds,
                 ZendriPayment::ProductListCallback callback, ScriptLife life) {
    // An empty list is answered on the spot, before the method returns to its caller. An unset
    // list is a different case: it passes this test and is sent as null below.
    if (productIds && productIds->empty()) {
        if (callback) callback(false, {});
        return;
    }
    // Without a callback nobody could use the answer, so no request is made.
    if (!callback) return;
    ParamTable args{{"productIds", productIds ? ParamValue(*productIds) : ParamValue()}};
    OrvelAgent::Instance().Orvel2SDK(
        Module::ZendriPayment, method, std::move(args),
        [callback = std::move(callback)](const ParamTable* answer) {
            bool isSuccess = false;
            std::vector<ZDRProductInfo> products;
            // The reader throws when "products" is malformed, so the callback is reached only with
            // a list that was read in full.
            ZendriPayment::ProductListCompletionParse(answer, isSuccess, products);
            callback(isSuccess, std::move(products));
        },
        RegisterType::AsyncCallback, std::move(life));
}

void Buy(const char* method, const ZDRPayInfo& payInfo, ZendriPayment::PurchaseCallback callback,
         ScriptLife life) {
    // This check must come before the new record is added. Afterwards that record would itself
    // count as waiting and the purchase would refuse itself.
    if (PurchaseWaiting()) {
        if (callback)
            callback(ZDRPurchaseState::ErrorDevelopError, "a purchase is already in progress");
        return;
    }
    if (callback) {
        // The record is in place before the request is sent, so a quick result still finds it. It
        // serves one answer, which frees the key for the next purchase.
        AddOnceCallback(Key::purchaseCompletionCallback,
                        WithLife(MakeCallMethodInfo<ZDRPurchaseState, std::string>(
                                     &ZendriPayment::PurchaseCompletionParse, std::move(callback)),
                                 life));
    }
    Send(method, ZendriPayment::formatPayInfo(payInfo));
}

}  // namespace

// Gives the enumerator's name as text. PurchaseCompletionParse casts the received number without
// comparing it to the enumerators, so an unlisted state can arrive here.
std::string PurchaseStateName(ZDRPurchaseState state) {
    using S = ZDRPurchaseState;
    // With no default label, compilers that check enum switches can report a newly added state
    // that has no case.
    switch (state) {
        case S::Success:
            return "Success";
        case S::NoFind:
            return "NoFind";
        case S::UserCancel:
            return "UserCancel";
        case S::ErrorDevelopError:
            return "ErrorDevelopError";
        case S::ErrorDeviceNotSupported:
            return "ErrorDeviceNotSupported";
        case S::ErrorServiceUnavailable:
            return "ErrorServiceUnavailable";
        case S::ErrorNetworkUnavailable:
            return "ErrorNetworkUnavailable";
        case S::ErrorApiNotSupported:
            return "ErrorApiNotSupported";
        case S::ErrorItemAlreadyOwned:
            return "ErrorItemAlreadyOwned";
        case S::ErrorNotLogin:
            return "ErrorNotLogin";
        case S::ErrorRestoreTransaction:
            return "ErrorRestoreTransaction";
        case S::ErrorParseParameter:
            return "ErrorParseParameter";
        case S::ErrorUIClosed:
            return "ErrorUIClosed";
    }
    // A state outside the cases above comes out as its decimal digits.
    return std::to_string(static_cast<int32_t>(state));
}

void ZendriPayment::init(int32_t payChannel, std::shared_ptr<IPaymentCallback> callback,
                         ScriptLife onInitLife, ScriptLife bizInfoLife) {
    // Both listeners capture the same shared pointer, so the callback object stays alive while
    // either record exists. Each record has its own life, so one can end while the other goes on.
    if (callback) {
        AddListenerCallback(
            Key::OnInit, WithLife(MakeCallMethodInfo<bool>(
                                      &ZendriPayment::OnInitParse,
                                      [callback](bool isSuccess) { callback->OnInit(isSuccess); }),
                                  onInitLife));
        AddListenerCallback(
            Key::requestBizInfoCallback,
            WithLife(MakeCallMethodInfoA([callback] { callback->OnRequestBizInfo(); }),
                     bizInfoLife));
    }
    // The start request goes out with or without a callback, and only after the listeners are in
    // place.
    Send(Method::initPayment, ParamTable{{"payChannel", payChannel}});
}

void ZendriPayment::requestProductList(const std::optional<std::vector<std::string>>& productIds,
                                       ProductListCallback callback, ScriptLife life) {
    // Differs from requestSubscribeProductList only in the method name sent; the handling of ids,
    // callback and answer lives in RequestList.
    RequestList(Method::requestProductList, productIds, std::move(callback), std::move(life));
}

void ZendriPayment::requestSubscribeProductList(
    const std::optional<std::vector<std::string>>& productIds, ProductListCallback callback,
    ScriptLife life) {
    RequestList(Method::requestSubscribeProductList, productIds, std::move(callback),
                std::move(life));
}

void ZendriPayment::purchase(const ZDRPayInfo& payInfo, PurchaseCallback callback,
                             ScriptLife life) {
    // Shares Buy with subscribe, so a waiting subscription also holds back a purchase, and the
    // reverse.
    Buy(Method::purchase, payInfo, std::move(callback), std::move(life));
}

void ZendriPayment::subscribe(const ZDRPayInfo& payInfo, PurchaseCallback callback,
                              ScriptLife life) {
    Buy(Method::subscribe, payInfo, std::move(callback), std::move(life));
}

void ZendriPayment::restoreTransaction() {
    Send(Method::restoreTransaction);
}

void ZendriPayment::onBizInfoResponse(std::optional<ParamTable> bizInfo) {
    // The "bizInfo" key is sent in either case, with null when there is no information to give.
    // Here it holds a table, whereas formatPayInfo puts a text under the same name.
    Send(Method::onBizInfoResponse,
         ParamTable{{"bizInfo", bizInfo ? ParamValue(std::move(*bizInfo)) : ParamValue()}});
}

void ZendriPayment::openSubsProductView(int32_t payChannel) {
    // The channel goes under "channel" here, while init and formatPayInfo use "payChannel".
    Send(Method::openSubsProductView, ParamTable{{"channel", payChannel}});
}

void ZendriPayment::restorePurchases(const std::function<void(bool)>&) {}

ParamTable ZendriPayment::formatPayInfo(const ZDRPayInfo& p) {
    // The keys are part of the exchange with the platform side, so renaming a field of ZDRPayInfo
    // must not change them. Optional texts go through TextOrNull, which keeps their keys present
    // when unset; the other fields are passed directly.
    return ParamTable{{"productId", TextOrNull(p.ProductId)},
                      {"productQuantity", p.ProductQuantity},
                      {"paidAmount", TextOrNull(p.PaidAmount)},
                      {"paidCurrency", TextOrNull(p.PaidCurrency)},
                      {"goodsId", p.GoodsId},
                      {"goodsQuantity", p.GoodsQuantity},
                      {"goodsCurrency", TextOrNull(p.GoodsCurrency)},
                      {"goodsDetail", TextOrNull(p.GoodsDetail)},
                      {"goodsAmount", TextOrNull(p.GoodsAmount)},
                      {"orderCreated", p.OrderCreated},
                      {"gameOrderSn", TextOrNull(p.GameOrderSn)},
                      {"gameUid", TextOrNull(p.GameUid)},
                      {"serverId", p.ServerId},
                      {"zoneId", p.ZoneId},
                      {"roleId", p.RoleId},
                      {"level", p.Level},
                      {"vipLevel", p.VipLevel},
                      {"pushId", p.PushId},
                      {"payChannel", p.PayChannel},
                      {"extensionInfo", TextOrNull(p.ExtensionInfo)},
                      {"bizInfo", TextOrNull(p.BizInfo)}};
}

void ZendriPayment::OnInitParse(const ParamTable* info, bool& isSuccess) {
    isSuccess = ReadFlag(Field(info, "isSuccess"));
}

void ZendriPayment::ProductListCompletionParse(const ParamTable* info, bool& isSuccess,
                                               std::vector<ZDRProductInfo>& products) {
    isSuccess = ReadFlag(Field(info, "isSuccess"));
    // The output is cleared before the list is read, so entries from an earlier use of the vector
    // never mix with the new ones.
    products.clear();
    // ObjectTexts converts the entire list before the first product is added. If its last item is
    // not an object text, the error is raised while products is still empty.
    for (const ParamTable& item : ObjectTexts(info, "products")) {
        products.push_back({.ProductId = ReadText(item["productId"]),
                            .DisplayPrice = ReadText(item["displayPrice"]),
                            .Price = ReadText(item["price"]),
                            .Currency = ReadText(item["currency"]),
                            .Title = ReadText(item["title"])});
    }
}

void ZendriPayment::PurchaseCompletionParse(const ParamTable* info, ZDRPurchaseState& state,
                                            std::string& message) {
    // Errors end here instead of leaving the reader, so the waiting callback still hears a result.
    // A state of 40000, for example, does not fit 16 bits and is reported as ErrorParseParameter
    // with "Parse Error".
    try {
        state = static_cast<ZDRPurchaseState>(ReadInteger<int16_t>(Field(info, "state")));
        message = ReadText(Field(info, "message"));
    } catch (const std::exception&) {
        // Both outputs are overwritten because state may already be set when reading the message
        // fails.
        state = ZDRPurchaseState::ErrorParseParameter;
        message = "Parse Error";
    }
}

void ZendriPayment::SubscriptionStatusCompletionParse(
    const ParamTable* info, bool& isSuccess, std::vector<ZDRSubscriptionStatus>& statusList) {
    isSuccess = ReadFlag(Field(info, "isSuccess"));
    statusList.clear();
    for (const ParamTable& item : ObjectTexts(info, "statusList")) {
        const std::string* name = item["name"].Get<std::string>();
        const bool* status = item["status"].Get<bool>();
        const int64_t* expires = item["expiresTime"].Get<int64_t>();
        // The three values must already have exactly these kinds, unlike product fields, which go
        // through ReadText. Entries before a bad one are already in statusList when this throws: a
        // good first item and a bad second leave one entry behind.
        if (!name || !status || !expires)
            throw std::runtime_error("a subscription status of the wrong kind");
        statusList.push_back({.Name = *name, .Status = *status, .ExpiresTime = *expires});
    }
}

}  // namespace Zendri::SDK

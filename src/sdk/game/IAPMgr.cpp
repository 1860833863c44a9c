/*
 * Gives the scripts the store as tasks and answers two kinds of platform traffic outside them.
 * Each task body calls the payment module with a callback that holds the task and finishes it with
 * a bool or a script table. Requests for business information go through a script global and are
 * answered even when that script fails. Payback answers are filtered and sent on as bus messages.
 * The component itself carries no store state: the started flag and the instance reference are
 * static.
 */
#include "sdk/game/IAPMgr.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/HostSendMsgToLua.h"
#include "core/Log.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/game/IAPInitCallBack.h"
#include "sdk/game/TaskOutput.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/ZendriPayback.h"
#include "sdk/modules/ZendriPayment.h"

namespace {

using namespace Zendri::SDK;

// The business information the scripts give: the global's first result when
// it is a parameter table (the host object), else none; a plain script table
// is not one.
std::optional<ParamTable> ScriptBizInfo() {
    Lua::Env* env = HostState::CurrentEnv;
    if (!env || env->IsDisposed()) return std::nullopt;
    try {
        const auto fn = env->GetGlobal<std::optional<Lua::Function>>("iapMgr_on_request_bizinfo");
        if (!fn) return std::nullopt;
        const Lua::Value result = fn->Call<Lua::Value>();
        // Tested before the conversion, so nil, a plain table or a text ends here as no
        // information.
        if (result.Type() != LUA_TUSERDATA) return std::nullopt;
        const auto table = result.As<std::shared_ptr<ParamTableObject>>();
        if (!table) return std::nullopt;
        return table->Table();
    } catch (const Lua::TypeError&) {
        // A type mismatch counts as no information; other exceptions leave this function and are
        // caught and logged in AnswerBizInfo.
        return std::nullopt;
    }
}

void AnswerBizInfo() {
    std::optional<ParamTable> bizInfo;
    try {
        bizInfo = ScriptBizInfo();
    } catch (const std::exception& error) {
        // The platform side still waits for an answer.
        Orvel::Debug::LogError(std::string("[IAP] iapMgr_on_request_bizinfo failed: ") +
                               error.what());
    }
    // Reached after a good answer and after a caught failure alike; in the second case bizInfo is
    // still empty.
    ZendriPayment::onBizInfoResponse(std::move(bizInfo));
}

// A number as the scripts would print it.
std::string NumberText(const Lua::Value& value) {
    if (value.IsInteger()) return std::to_string(value.As<int64_t>());
    // "%.14g" writes at most 21 characters (sign, 14 digits, point and an exponent such as e-308),
    // so 32 leave room for the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", value.As<double>());
    return text;
}

// A script table's values under integer keys, as texts.
std::vector<std::string> ProductIds(const Lua::Table& pidList) {
    std::vector<std::string> ids;
    pidList.ForEach([&](const Lua::Value& key, const Lua::Value& value) {
        // For {"gem1", 205, name = "x"} the result holds "gem1" and "205": the text key is passed
        // over, and so would be a boolean or a table under an integer key.
        if (!key.IsInteger()) return;
        if (value.Type() == LUA_TSTRING) ids.push_back(value.As<std::string>());
        if (value.Type() == LUA_TNUMBER) ids.push_back(NumberText(value));
    });
    return ids;
}

std::optional<Lua::Table> ProductTable(const std::vector<ZDRProductInfo>& products, bool ok) {
    auto result = StoreTasks::NewTable();
    if (!result) return std::nullopt;
    result->Set("isSuccess", ok);
    // This and the tables in the loop are taken without a test: they rely on the environment that
    // the first NewTable found, so nothing that could close it belongs between them.
    Lua::Table byId = *StoreTasks::NewTable();
    for (const ZDRProductInfo& product : products) {
        Lua::Table entry = *StoreTasks::NewTable();
        entry.Set("ProductId", product.ProductId);
        entry.Set("Price", product.Price);
        entry.Set("Currency", product.Currency);
        entry.Set("Title", product.Title);
        entry.Set("DisplayPrice", product.DisplayPrice);
        // Keyed by id, so of two products with the same id the later one stays. An empty list
        // gives an empty products table, not nil.
        byId.Set(product.ProductId, entry);
    }
    result->Set("products", byId);
    return result;
}

void OnPayback(const ParamTable& answer) {
    const std::string* rtncode = answer["rtncode"].Get<std::string>();
    // Answers with another rtncode, or without a text there, are ignored. The reads below follow
    // the same pattern: a null pointer ends the function with no message.
    if (!rtncode || *rtncode != "current_status") return;
    const ParamTable* data = AsTable(answer["rspdata"]);
    if (!data) return;
    const bool* isSuccess = (*data)["isSuccess"].Get<bool>();
    if (!isSuccess) return;
    const auto& bus = *Singleton<HostSendMsgToLua>::Instance();
    // A reported failure still reaches the scripts, as a payment status without content, unlike an
    // incomplete answer, which is dropped.
    if (!*isSuccess) {
        bus.SendPaymentStatus(std::nullopt);
        return;
    }
    const bool* status = (*data)["status"].Get<bool>();
    const bool* closeable = (*data)["closeable"].Get<bool>();
    const bool* isPopup = (*data)["isPopup"].Get<bool>();
    // All three flags are needed; a status lacking one of them is not filled up with defaults.
    if (!status || !closeable || !isPopup) return;
    bus.SendPaymentStatus(HostSendMsgToLua::PaymentStatus{
        .status = *status, .closeable = *closeable, .isPopup = *isPopup});
}

const ZendriPayback::StatusCallback& PaybackHandler() {
    static const ZendriPayback::StatusCallback handler = &OnPayback;
    return handler;
}

}  // namespace

std::shared_ptr<CSTab> IAPMgr::TabInitialize(ZDRPayChannel payChannel) {
    return StoreTasks::EventTask([payChannel](CSTab& task) {
        if (HasInitialized) {
            StoreTasks::Finish(task, true);
            return;
        }
        Orvel::Debug::Log("[IAP] init start");
        // Capturing the shared pointer keeps the task alive for as long as the listener holds this
        // action.
        auto onInit = [running = task.shared_from_this()](bool isSuccess) {
            // Written on success and on failure, so after a failed start the next task sends a new
            // request instead of finishing with true.
            HasInitialized = isSuccess;
            Orvel::Debug::Log("[IAP] OnInit callback");
            StoreTasks::Finish(*running, isSuccess);
        };
        // The business-info listener serves the process, as the start does:
        // it asks whichever environment is current when a request comes.
        ZendriPayment::init(static_cast<int32_t>(payChannel),
                            std::make_shared<IAPInitCallBack>(std::move(onInit), &AnswerBizInfo),
                            LifeOf(task.luaTab));
        Orvel::Debug::Log("[IAP] init end");
    });
}

std::shared_ptr<CSTab> IAPMgr::TabRequestProductList(Lua::Table pidList) {
    return StoreTasks::EventTask([pidList = std::move(pidList)](CSTab& task) {
        // The ids are collected when the body runs, not when the task is built.
        ZendriPayment::requestProductList(
            ProductIds(pidList),
            [running = task.shared_from_this()](bool isSuccess,
                                                std::vector<ZDRProductInfo> products) {
                StoreTasks::Finish(*running, ProductTable(products, isSuccess));
            },
            LifeOf(task.luaTab));
    });
}

std::shared_ptr<CSTab> IAPMgr::TabPurchase(std::shared_ptr<ZDRPayInfo> payInfo) {
    return StoreTasks::EventTask([payInfo = std::move(payInfo)](CSTab& task) {
        // A null payInfo is sent as a default-made record instead of ending the task here.
        ZendriPayment::purchase(
            payInfo ? *payInfo : ZDRPayInfo{},
            [running = task.shared_from_this()](ZDRPurchaseState state, std::string message) {
                // Logged before the table is made, so the outcome of a purchase is on record even
                // when no environment can take it.
                Common::Log::InfoFormat("[IAP] {0} {1}", PurchaseStateName(state), message);
                auto result = StoreTasks::NewTable();
                if (result) {
                    result->Set("state", state);
                    result->Set("message", message);
                }
                StoreTasks::Finish(*running, result);
            },
            LifeOf(task.luaTab));
    });
}

std::shared_ptr<ZDRPayInfo> IAPMgr::CreatePayInfo(
    std::optional<std::string> productId, std::optional<std::string> sn, int64_t orderCreated,
    int32_t serverId, std::optional<std::string> gameUid, int32_t goodsId,
    std::optional<std::string> goodsAmount, std::optional<std::string> goodsDetail,
    ZDRPayChannel payChannel, std::optional<std::string> bizInfo) {
    auto info = std::make_shared<ZDRPayInfo>();
    info->ProductId = std::move(productId);
    info->GameOrderSn = std::move(sn);
    info->ServerId = serverId;
    info->ZoneId = 0;
    info->GameUid = std::move(gameUid);
    info->RoleId = 0;
    info->GoodsId = goodsId;
    // Copied, because the same amount is moved into PaidAmount below; the order of the two lines
    // matters. An amount of "4.99" ends up in both fields.
    info->GoodsAmount = goodsAmount;
    // Quantities, currency, zone and role are fixed in this function and are not open to the
    // caller: one unit, "USD", and 0 for the last two.
    info->GoodsQuantity = 1;
    info->GoodsCurrency = "USD";
    info->GoodsDetail = std::move(goodsDetail);
    info->ProductQuantity = 1;
    info->PaidAmount = std::move(goodsAmount);
    info->PaidCurrency = "USD";
    info->PayChannel = static_cast<int32_t>(payChannel);
    info->OrderCreated = orderCreated;
    info->ExtensionInfo = std::string();
    info->BizInfo = std::move(bizInfo);
    return info;
}

void IAPMgr::RegisterPayBackCallBack(ScriptLife life) {
    ZendriPayback::QueryPaybackStatus(PaybackHandler(), std::move(life));
}

void IAPMgr::QueryPaybackStatus() {
    // Passes null where RegisterPayBackCallBack passes its handler, so this call brings no
    // listener of its own.
    ZendriPayback::QueryPaybackStatus(nullptr);
}

void IAPMgr::Awake() {
    Instance = this;
    Orvel::SceneManager::DontDestroyOnLoad(gameObject());
}

void IAPMgr::OnDestroy() {
    // Only the current holder clears the reference. If A wakes and then B, Instance is B, and A's
    // end must leave it so.
    if (Instance.Get() == this) Instance = nullptr;
}

/*
 * Registers the payment, payback, reward and advertising classes with a Lua environment, so that
 * scripts can call them by name. What goes beyond plain binding is done in small adapters: a
 * script function is shared into a C++ callback, nil records become default ones, and results are
 * wrapped as objects the scripts can hold. The life of the script value travels alongside the
 * callback, so the receiving module can tell when the environment behind it has ended. Members
 * whose signatures need no adapting are bound directly by pointer.
 */
#include "sdk/modules/StoreBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/HostState.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/core/ScriptCallbacks.h"
#include "sdk/game/AdMobMgr.h"
#include "sdk/game/IAPInitCallBack.h"
#include "sdk/game/IAPMgr.h"
#include "sdk/modules/AdInitParameters.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/ZendriAd.h"
#include "sdk/modules/ZendriAdConsent.h"
#include "sdk/modules/ZendriEvent.h"
#include "sdk/modules/ZendriPayback.h"
#include "sdk/modules/ZendriPayment.h"

namespace {

using namespace Zendri::SDK;
using namespace Zendri::SDK::Ad;

// The environment the scripts run in, for members that take no script value
// to read it from.
ScriptLife CurrentLife() {
    // A disposed environment counts as none: the result is then an unbound life, not one tied to a
    // dead environment.
    Lua::Env* env = HostState::CurrentEnv;
    return env && !env->IsDisposed() ? ScriptLife(*env) : ScriptLife{};
}

// Gives each product a shared record of its own, in the order received, so the scripts get objects
// of the bound ZDRProductInfo class. An empty list stays empty. The products are moved out, which
// is why the list is taken by value.
std::vector<std::shared_ptr<ZDRProductInfo>> Shared(std::vector<ZDRProductInfo> products) {
    std::vector<std::shared_ptr<ZDRProductInfo>> shared;
    shared.reserve(products.size());
    for (auto& product : products)
        shared.push_back(std::make_shared<ZDRProductInfo>(std::move(product)));
    return shared;
}

ZendriPayment::ProductListCallback ProductCallback(const FunctionArg& arg) {
    // Without a script function the callback itself is empty, so the module can see that nobody
    // listens. With one, the lambda holds a share of it, and copies of the callback refer to the
    // same function.
    ScriptFunction fn = Share(arg);
    if (!fn) return nullptr;
    return [fn](bool ok, std::vector<ZDRProductInfo> products) {
        // The list goes along even when ok is false, so the scripts get two arguments either way.
        fn->Call(ok, Shared(std::move(products)));
    };
}

// Turns a nil record into a new one, so the payment calls take a value either way: its texts are
// unset and its numbers 0, for instance ProductQuantity 0. A given record is copied, so changes
// the script makes to it after the call do not reach the request.
ZDRPayInfo InfoOf(const std::shared_ptr<ZDRPayInfo>& info) {
    return info ? *info : ZDRPayInfo{};
}

// The consent calls that answer share this shape, a number and a text that may be missing, so a
// new argument has to be added here and in ZendriAdConsent::Handler together.
ZendriAdConsent::Handler ConsentHandler(const FunctionArg& arg) {
    return CallbackOf<int32_t, std::optional<std::string>>(arg);
}

void BindPaymentRecords(Lua::Env& env) {
    using P = ZDRPayInfo;
    Lua::Class<P>(env, "Zendri.SDK.ZDRPayInfo")
        .ctor<>()
        .property("ProductId", &P::ProductId)
        .property("ProductQuantity", &P::ProductQuantity)
        .property("PaidAmount", &P::PaidAmount)
        .property("PaidCurrency", &P::PaidCurrency)
        .property("GoodsId", &P::GoodsId)
        .property("GoodsQuantity", &P::GoodsQuantity)
        .property("GoodsCurrency", &P::GoodsCurrency)
        .property("GoodsDetail", &P::GoodsDetail)
        .property("GoodsAmount", &P::GoodsAmount)
        .property("OrderCreated", &P::OrderCreated)
        .property("GameOrderSn", &P::GameOrderSn)
        .property("GameUid", &P::GameUid)
        .property("ServerId", &P::ServerId)
        .property("ZoneId", &P::ZoneId)
        .property("RoleId", &P::RoleId)
        .property("Level", &P::Level)
        .property("VipLevel", &P::VipLevel)
        .property("PushId", &P::PushId)
        .property("PayChannel", &P::PayChannel)
        .property("ExtensionInfo", &P::ExtensionInfo)
        .property("BizInfo", &P::BizInfo);
    using I = ZDRProductInfo;
    // Registered without a constructor, unlike ZDRPayInfo: scripts receive these records in
    // product lists and do not make them.
    Lua::Class<I>(env, "Zendri.SDK.ZDRProductInfo")
        .property("ProductId", &I::ProductId)
        .property("DisplayPrice", &I::DisplayPrice)
        .property("Price", &I::Price)
        .property("Currency", &I::Currency)
        .property("Title", &I::Title);
}

void BindPayment(Lua::Env& env) {
    // Both constructor arguments are optional functions, so scripts may pass nil for either one.
    // The object made here is what init below takes as its callback.
    Lua::Class<IAPInitCallBack>(env, "IAPInitCallBack")
        .ctor<std::optional<Lua::Function>, std::optional<Lua::Function>>()
        .method("OnInit", &IAPInitCallBack::OnInit)
        .method("OnRequestBizInfo", &IAPInitCallBack::OnRequestBizInfo);
    using Z = ZendriPayment;
    Lua::Class<Z>(env, "Zendri.SDK.ZendriPayment")
        .ctor<>()
        .staticFunction("init",
                        [](int32_t payChannel,
                           std::optional<ScriptArg<std::shared_ptr<IAPInitCallBack>>> callback) {
                            // Both start empty, so a call without a callback passes a null
                            // listener and an unbound life.
                            std::shared_ptr<IAPInitCallBack> listener;
                            ScriptLife life;
                            if (callback) {
                                listener = callback->value;
                                life = callback->life;
                            }
                            Z::init(payChannel, listener, life, life);
                        })
        .staticFunction("requestProductList",
                        [](std::optional<std::vector<std::string>> ids, FunctionArg fn) {
                            // ids is handed on as an optional, so a nil list stays distinct from
                            // an empty one. The life comes from the same argument as the callback,
                            // and so ends with the environment that the function belongs to.
                            Z::requestProductList(ids, ProductCallback(fn), LifeOf(fn));
                        })
        .staticFunction("requestSubscribeProductList",
                        [](std::optional<std::vector<std::string>> ids, FunctionArg fn) {
                            Z::requestSubscribeProductList(ids, ProductCallback(fn), LifeOf(fn));
                        })
        .staticFunction("purchase",
                        [](std::shared_ptr<ZDRPayInfo> info, FunctionArg fn) {
                            // CallbackOf builds the callback from the function with the argument
                            // types listed, here the state and a text. A nil info arrives as a
                            // default record instead of a null pointer.
                            Z::purchase(InfoOf(info), CallbackOf<ZDRPurchaseState, std::string>(fn),
                                        LifeOf(fn));
                        })
        .staticFunction("subscribe",
                        [](std::shared_ptr<ZDRPayInfo> info, FunctionArg fn) {
                            Z::subscribe(InfoOf(info),
                                         CallbackOf<ZDRPurchaseState, std::string>(fn), LifeOf(fn));
                        })
        .staticFunction("restoreTransaction", &Z::restoreTransaction)
        .staticFunction(
            "onBizInfoResponse",
            [](std::optional<ParamTable> bizInfo) { Z::onBizInfoResponse(std::move(bizInfo)); })
        .staticFunction("openSubsProductView", &Z::openSubsProductView)
        .staticFunction("restorePurchases",
                        [](std::optional<Lua::Function>) { Z::restorePurchases(nullptr); });
}

void BindOperations(Lua::Env& env) {
    Lua::Class<ZendriEvent>(env, "ZendriEvent")
        .ctor<>()
        .staticFunction("QueryBindRewardStatus",
                        [](FunctionArg fn) {
                            ZendriEvent::QueryBindRewardStatus(CallbackOf<int32_t>(fn), LifeOf(fn));
                        })
        .staticFunction("ShowBindRewardView", &ZendriEvent::ShowBindRewardView)
        .staticFunction("QueryVipRewardStatus",
                        [](FunctionArg fn) {
                            ZendriEvent::QueryVipRewardStatus(CallbackOf<int32_t>(fn), LifeOf(fn));
                        })
        .staticFunction("ShowVipRewardView", &ZendriEvent::ShowVipRewardView)
        .staticFunction("ShowRedeemCodeView", &ZendriEvent::ShowRedeemCodeView);
    Lua::Class<ZendriPayback>(env, "ZendriPayback")
        .ctor<>()
        .staticFunction("QueryPaybackStatus",
                        [](FunctionArg fn) {
                            // The answer is a ParamTable, not a number as in the reward queries
                            // above, so scripts read it by key.
                            ZendriPayback::QueryPaybackStatus(CallbackOf<ParamTable>(fn),
                                                              LifeOf(fn));
                        })
        .staticFunction("ShowPaybackView", &ZendriPayback::ShowPaybackView)
        .staticFunction("UnregisterPaybackCallback", &ZendriPayback::UnregisterPaybackCallback);
}

void BindIAPMgr(Lua::Env& env) {
    Lua::RegisterEngineClass<IAPMgr>();
    // Instance is read through a function, so scripts get the value present at each access, not
    // the one at registration. RegisterPayBackCallBack takes no script argument, hence its life
    // comes from CurrentLife at the time of the call.
    Lua::Class<IAPMgr>(env, "IAPMgr")
        .base<Orvel::Component>()
        .staticProperty("Instance", [] { return IAPMgr::Instance.Get(); })
        .staticProperty("HasInitialized", &IAPMgr::HasInitialized)
        .method("TabInitialize", &IAPMgr::TabInitialize)
        .method("TabRequestProductList", &IAPMgr::TabRequestProductList)
        .method("TabPurchase", &IAPMgr::TabPurchase)
        .staticFunction("CreatePayInfo", &IAPMgr::CreatePayInfo)
        .staticFunction("RegisterPayBackCallBack",
                        [] { IAPMgr::RegisterPayBackCallBack(CurrentLife()); })
        .staticFunction("QueryPaybackStatus", &IAPMgr::QueryPaybackStatus);
}

void BindAdRecords(Lua::Env& env) {
    Lua::Class<RewardedAd>(env, "Zendri.SDK.Ad.RewardedAd")
        .ctor<>()
        .property("adUnitID", &RewardedAd::adUnitID)
        .property("type", &RewardedAd::type)
        .property("amount", &RewardedAd::amount)
        .property("adNetworkClassName", &RewardedAd::adNetworkClassName)
        .property("adForm", &RewardedAd::adForm)
        .property("adPlatform", &RewardedAd::adPlatform);
    Lua::Class<PreloadResult>(env, "Zendri.SDK.Ad.PreloadResult")
        .ctor<>()
        .property("adUnitID", &PreloadResult::adUnitID)
        .property("preloadedCount", &PreloadResult::preloadedCount)
        .property("errorCode", &PreloadResult::errorCode)
        .property("errorDescription", &PreloadResult::errorDescription);
    Lua::Class<Config>(env, "Zendri.SDK.Ad.Config")
        .ctor<>()
        .property("applicationVolume", &Config::applicationVolume)
        .property("applicationMuted", &Config::applicationMuted)
        .property("maxContentRating", &Config::maxContentRating)
        .property("tagForUnderAgeOfConsent", &Config::tagForUnderAgeOfConsent)
        .property("tagForChildDirectedTreatment", &Config::tagForChildDirectedTreatment);
    using P = AdInitParameters;
    // Configuration is read as a copy: setting p.Configuration.applicationMuted to true changes
    // only that copy, and p keeps its old value. To change it, a script reads the Config, edits it
    // and assigns it back, which copies it into p.
    Lua::Class<P>(env, "Zendri.SDK.Ad.AdInitParameters")
        .ctor<>()
        .property("MediationInfo", &P::MediationInfo)
        .property(
            "Configuration", [](const P& p) { return std::make_shared<Config>(p.Configuration); },
            [](P& p, std::shared_ptr<Config> config) {
                // Assigning nil puts back a default Config, as the member is a plain value and
                // cannot be empty.
                p.Configuration = config ? *config : Config{};
            })
        .property("Geography", &P::Geography)
        .property("TestDeviceIdentifierForCMP", &P::TestDeviceIdentifierForCMP)
        .property("IsCMPEnabled", &P::IsCMPEnabled);
    // Known to the scripts by name only, with no constructor or members, which is enough to pass
    // one through ZendriAd's rewardedAdDelegate property.
    Lua::Class<RewardedAdDelegate>(env, "Zendri.SDK.Ad.RewardedAdDelegate");
}

void BindAds(Lua::Env& env) {
    using A = ZendriAd;
    Lua::Class<A>(env, "Zendri.SDK.Ad.ZendriAd")
        .ctor<>()
        .method("StartWithMediationInfo",
                [](A& self, std::optional<ParamTable> mediationInfo, std::shared_ptr<Config> config,
                   FunctionArg fn) {
                    // Stays empty without a script function, so the result of Share is tested
                    // before a lambda is made around it.
                    A::StartHandler handler;
                    if (ScriptFunction f = Share(fn))
                        handler = [f](bool success, ParamValue status) {
                            // status may be some other ParamValue than a table, so it is wrapped
                            // as a ParamTableObject::Item before it goes to the function.
                            f->Call(success, ParamTableObject::Item{std::move(status)});
                        };
                    // The handler can be moved away because the life is read from fn, which is
                    // still whole here. A nil config turns into a default Config, so the module
                    // gets a value either way.
                    self.StartWithMediationInfo(std::move(mediationInfo),
                                                config ? *config : Config{}, std::move(handler),
                                                LifeOf(fn));
                })
        .method("Preload",
                [](A& self, const std::string& adUnitID, FunctionArg fn) {
                    A::PreloadHandler handler;
                    if (ScriptFunction f = Share(fn))
                        handler = [f](PreloadResult result) {
                            f->Call(std::make_shared<PreloadResult>(std::move(result)));
                        };
                    self.Preload(adUnitID, std::move(handler), LifeOf(fn));
                })
        .staticFunction("StartPreload", &A::StartPreload)
        .staticFunction("Show", &A::Show)
        .method("SetApplicationMuted", &A::SetApplicationMuted)
        .method("SetApplicationVolume", &A::SetApplicationVolume)
        .method("HasLoadedAd", &A::HasLoadedAd)
        .staticFunction("showAdInspector", &A::showAdInspector)
        .property(
            "testDeviceIdentifiers", [](const A& self) { return self.testDeviceIdentifiers(); },
            [](A& self, std::optional<std::vector<std::string>> ids) {
                // The getter and the setter share one name, so a bare member pointer would be
                // ambiguous; the lambdas select each by its call. The same holds for
                // rewardedAdDelegate below.
                self.testDeviceIdentifiers(ids);
            })
        .property(
            "rewardedAdDelegate", [](const A& self) { return self.rewardedAdDelegate(); },
            [](A& self, std::shared_ptr<RewardedAdDelegate> delegate) {
                self.rewardedAdDelegate(std::move(delegate));
            });
    using C = ZendriAdConsent;
    Lua::Class<C>(env, "Zendri.SDK.Ad.ZendriAdConsent")
        .ctor<>()
        .staticFunction("IsPrivacyOptionsRequired", &C::IsPrivacyOptionsRequired)
        .staticFunction("CanRequestAds", &C::CanRequestAds)
        .staticFunction("GatherConsentInfo",
                        [](C::ZDRAdDebugGeography geography, bool underAge,
                           std::optional<std::string> testDevice, FunctionArg fn) {
                            // GatherConsentInfo and RequestConsentInfo take the same arguments in
                            // the same order and differ only in the member called, so the two
                            // adapters have to be kept in step.
                            C::GatherConsentInfo(geography, underAge, testDevice,
                                                 ConsentHandler(fn), LifeOf(fn));
                        })
        .staticFunction("RequestConsentInfo",
                        [](C::ZDRAdDebugGeography geography, bool underAge,
                           std::optional<std::string> testDevice, FunctionArg fn) {
                            C::RequestConsentInfo(geography, underAge, testDevice,
                                                  ConsentHandler(fn), LifeOf(fn));
                        })
        .staticFunction(
            "PresentPrivacyOptions",
            [](FunctionArg fn) { C::PresentPrivacyOptions(ConsentHandler(fn), LifeOf(fn)); })
        .staticFunction(
            "LoadAndPresentIfRequired",
            [](FunctionArg fn) { C::LoadAndPresentIfRequired(ConsentHandler(fn), LifeOf(fn)); })
        .staticFunction("Reset", &C::Reset)
        .staticFunction("ConsentStatus", &C::ConsentStatus)
        .staticFunction("Start", [](std::optional<std::shared_ptr<AdInitParameters>> parameters,
                                    FunctionArg fn) {
            // The pointer is borrowed: parameters holds its share until this lambda returns. Nil
            // for the argument gives a null pointer.
            C::Start(parameters ? parameters->get() : nullptr, ConsentHandler(fn), LifeOf(fn));
        });
}

void BindAdMobMgr(Lua::Env& env) {
    Lua::Class<AdMobMgr>(env, "AdMobMgr")
        .ctor<>()
        .staticProperty("HasInitialized", &AdMobMgr::HasInitialized)
        .staticFunction("TabInitialize", &AdMobMgr::TabInitialize)
        .staticFunction("TabPreload", &AdMobMgr::TabPreload)
        .staticFunction("TabShow", &AdMobMgr::TabShow)
        .staticFunction("TabPresentPrivacyOptions", &AdMobMgr::TabPresentPrivacyOptions)
        .staticFunction("TabLoadAndPresentIfRequired", &AdMobMgr::TabLoadAndPresentIfRequired)
        .staticFunction("Reset", &AdMobMgr::Reset)
        .staticFunction("HasLoadedAd", &AdMobMgr::HasLoadedAd);
}

}  // namespace

// Record classes are registered ahead of the classes that use them: payment records before
// ZendriPayment, ad records before ZendriAd. A new group needs a Bind function and a call here, or
// the scripts will not see it. The registrations go to env alone, so another environment needs
// this call again.
void RegisterStoreBindings(Lua::Env& env) {
    BindPaymentRecords(env);
    BindPayment(env);
    BindOperations(env);
    BindIAPMgr(env);
    BindAdRecords(env);
    BindAds(env);
    BindAdMobMgr(env);
}

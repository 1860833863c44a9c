/*
 * Publishes the SDK's account, support, FAQ, community, terms, consent and sharing calls to Lua,
 * with the enums and the parameter table they exchange. Where a script function or listener table
 * has to become a native callback, a lambda stands in between: it wraps the argument in the C++
 * type the call expects and passes the argument's life along with it. Results travel back through
 * that wrapper into the script. The registration function at the end runs the binding groups for
 * one environment.
 */
#include "sdk/modules/AccountBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "native/LuaClass.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/core/ScriptCallbacks.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/QuestionnaireApi.h"
#include "sdk/modules/ZendriAccount.h"
#include "sdk/modules/ZendriCMP.h"
#include "sdk/modules/ZendriCommunity.h"
#include "sdk/modules/ZendriFAQ.h"
#include "sdk/modules/ZendriShare.h"
#include "sdk/modules/ZendriSupport.h"
#include "sdk/modules/ZendriTerms.h"
#include "sdk/modules/ZendriTermsAndPrivacy.h"

namespace {

using namespace Zendri::SDK;
using Table = std::optional<ParamTable>;
// A callback the operation needs: nil is a bad argument, not a silent no-op.
using Required = ScriptArg<Lua::Function>;

// Builds the native callback from a required script function; the template arguments must spell
// out the parameter list the SDK call uses. Needed<bool, int32_t>(fn), for example, yields a
// std::function<void(bool, int32_t)>. It takes fn by const reference and leaves it intact, so
// callers can read fn.life in the same argument list whichever argument is evaluated first.
template <class... A>
std::function<void(A...)> Needed(const Required& fn) {
    return CallbackOf<A...>(FunctionArg(fn));
}

// Turns native account events into calls on a script's listener table: each override looks up the
// function of its own name there and forwards its arguments unchanged. Those strings are the
// contract with the scripts, so renaming an override must not change the text passed to Call.
class ScriptAccountListener final : public IAccountCallback {
public:
    // Takes the table by value and moves it into the listener, which then holds its own reference
    // for as long as it exists.
    explicit ScriptAccountListener(Lua::Table table) : script_(std::move(table)) {}

    void OnAccountCallbackLogin(const std::string& userId, const std::string& deviceId,
                                const std::string& authId) override {
        script_.Call("OnAccountCallbackLogin", userId, deviceId, authId);
    }
    void OnAccountCallbackReload() override { script_.Call("OnAccountCallbackReload"); }
    // The platform crosses as a plain int32_t, not as a ZendriAccountPlatform value, so the script
    // receives a number.
    void OnAccountCallbackBind(int32_t platform) override {
        script_.Call("OnAccountCallbackBind", platform);
    }
    void OnAccountCallbackUpdatePassword(const std::string& userId, const std::string& deviceId,
                                         const std::string& authId) override {
        script_.Call("OnAccountCallbackUpdatePassword", userId, deviceId, authId);
    }
    // The code is text here but a number in OnHikitsugiLoginFailed: a script sees "100" in one and
    // 100 in the other, and Lua does not treat the two as equal.
    void OnAccountCallbackLoginFail(const std::string& errorCode,
                                    const std::string& errorMsg) override {
        script_.Call("OnAccountCallbackLoginFail", errorCode, errorMsg);
    }
    void OnHikitsugiLoginFailed(int32_t errorCode, const std::string& errorMsg) override {
        script_.Call("OnHikitsugiLoginFailed", errorCode, errorMsg);
    }
    void OnAccountCallbackLoginCanceled() override {
        script_.Call("OnAccountCallbackLoginCanceled");
    }
    void OnAccountCallbackExitGame() override { script_.Call("OnAccountCallbackExitGame"); }

private:
    // Holds the script's table. Its life is handed to the SDK separately, when the listener is
    // registered.
    ScriptListener script_;
};

// Gives scripts the enumerators by name. The numbers come from the C++ enums, so renumbering there
// needs no edit here, but a new enumerator has no name in Lua until a line is added. The quoted
// names are what scripts write, and changing one breaks them even though this code still compiles.
void BindEnums(Lua::Env& env) {
    using GSA = ZDRGameSupportAction;
    // Scripts meet these as the first argument of the callback given to
    // registerSetGameSupportListener, with an optional table as the second.
    Lua::Enum(env, "Zendri.SDK.ZDRGameSupportAction")
        .value("Nothing", GSA::Nothing)
        .value("OpenGameMall", GSA::OpenGameMall)
        .value("OpenEventCenter", GSA::OpenEventCenter)
        .value("OpenGameInfoCenter", GSA::OpenGameInfoCenter)
        .value("OpenGameMailList", GSA::OpenGameMailList)
        .value("QuestionPendingDetail", GSA::QuestionPendingDetail)
        .value("QuestionIssueDetail", GSA::QuestionIssueDetail)
        .value("ShowAchievements", GSA::ShowAchievements)
        .value("PauseMusic", GSA::PauseMusic)
        .value("ResumeMusic", GSA::ResumeMusic);
    using RS = ZDRReachabilityStatus;
    // The single argument of the callback given to registerReachabilityStatusChangeListener.
    Lua::Enum(env, "Zendri.SDK.ZDRReachabilityStatus")
        .value("Unknown", RS::Unknown)
        .value("NotReachable", RS::NotReachable)
        .value("ReachableViaWWAN", RS::ReachableViaWWAN)
        .value("ReachableViaWiFi", RS::ReachableViaWiFi);
    using AA = ZendriAccountAction;
    Lua::Enum(env, "Zendri.SDK.ZendriAccountAction")
        .value("Login", AA::Login)
        .value("Bind", AA::Bind)
        .value("Reload", AA::Reload)
        .value("UpdatePassword", AA::UpdatePassword)
        .value("LoginFail", AA::LoginFail)
        .value("HikitsugiLoginFailed", AA::HikitsugiLoginFailed)
        .value("LoginCancel", AA::LoginCancel)
        .value("ExitGame", AA::ExitGame);
    using AP = ZendriAccountPlatform;
    Lua::Enum(env, "Zendri.SDK.ZendriAccountPlatform")
        .value("Email", AP::Email)
        .value("Mobile", AP::Mobile)
        .value("Facebook", AP::Facebook)
        .value("WeChat", AP::WeChat)
        .value("QQ", AP::QQ)
        .value("Twitter", AP::Twitter)
        .value("Hikitsugi", AP::Hikitsugi)
        .value("Google", AP::Google)
        .value("HuaWei", AP::HuaWei)
        .value("GameCenter", AP::GameCenter)
        .value("Apple", AP::Apple);
    using HS = ZendriHikitsugiOpenScenes;
    Lua::Enum(env, "Zendri.SDK.ZendriHikitsugiOpenScenes")
        .value("Login", HS::Login)
        .value("TokenInvalid", HS::TokenInvalid)
        .value("GameHome", HS::GameHome);
    Lua::Enum(env, "Zendri.SDK.ModifySource")
        .value("Unknown", ModifySource::Unknown)
        .value("AutoInit", ModifySource::AutoInit)
        .value("AdMob", ModifySource::AdMob)
        .value("GameSetting", ModifySource::GameSetting);
    using SP = ZendriSharePlatform;
    // Scripts pass these as the first argument of shareLink and sharePhoto.
    Lua::Enum(env, "Zendri.SDK.ZendriSharePlatform")
        .value("Facebook", SP::Facebook)
        .value("Twitter", SP::Twitter)
        .value("WhatsApp", SP::WhatsApp)
        .value("CopyLink", SP::CopyLink)
        .value("WeChatFriends", SP::WeChatFriends)
        .value("WeChatCircles", SP::WeChatCircles)
        .value("Instagram", SP::Instagram)
        .value("More", SP::More);
    using SR = ZendriShareResult;
    // The single argument handed to the callbacks of shareLink and sharePhoto.
    Lua::Enum(env, "Zendri.SDK.ZendriShareResult")
        .value("Success", SR::Success)
        .value("Fail", SR::Fail)
        .value("Cancel", SR::Cancel)
        .value("Uninstalled", SR::Uninstalled)
        .value("IsLowerDevice", SR::IsLowerDevice)
        .value("IncompleteParameter", SR::IncompleteParameter)
        .value("NotSupportParameter", SR::NotSupportParameter)
        .value("NotPlatformParameter", SR::NotPlatformParameter)
        .value("Unknown", SR::Unknown);
}

void BindParamTable(Lua::Env& env) {
    using P = ParamTableObject;
    // No constructor is bound here, so this binding lets scripts read a table but not create one.
    // Count is given a getter without a setter, and the cast fixes its type at a signed 64-bit
    // integer whatever the native count returns.
    Lua::Class<P>(env, "Zendri.SDK.ParamTable")
        .method("Get", &P::Get)
        .method("ContainsKey", &P::ContainsKey)
        .property("Count", [](const P& p) { return static_cast<int64_t>(p.Count()); });
}

// Two kinds of callback argument appear below. FunctionArg may be nil and its life is obtained
// with LifeOf; Required rejects nil and carries its life as a member. Choosing between them
// decides whether a script that forgets the callback gets an error.
void BindSupport(Lua::Env& env) {
    using S = ZendriSupport;
    Lua::Class<S>(env, "Zendri.SDK.ZendriSupport")
        .staticFunction("showQuestionNaireView",
                        [](const std::string& url, FunctionArg fn) {
                            // The callback takes no arguments and may be left out, so a script can
                            // open the view without asking to hear back.
                            S::showQuestionNaireView(url, CallbackOf<>(fn), LifeOf(fn));
                        })
        .staticFunction("registerQuestionnaireDataUpdateListener",
                        [](Required fn) {
                            // The table part of the callback is optional, so the script function
                            // has to be ready for nil there; getQuestionnaireData below uses the
                            // same shape, and one function can serve both.
                            S::registerQuestionnaireDataUpdateListener(Needed<Table, int32_t>(fn),
                                                                       fn.life);
                        })
        .staticFunction(
            "getQuestionnaireData",
            [](Required fn) { S::getQuestionnaireData(Needed<Table, int32_t>(fn), fn.life); })
        .staticFunction("showEventNoticeView", &S::showEventNoticeView)
        .staticFunction("registerSetEventNoticeUnreadMessageListener",
                        [](Required fn) {
                            S::registerSetEventNoticeUnreadMessageListener(
                                Needed<bool, int32_t>(fn), fn.life);
                        })
        .staticFunction(
            "getEventNoticeUnreadMessage",
            [](Required fn) { S::getEventNoticeUnreadMessage(Needed<bool, int32_t>(fn), fn.life); })
        .staticFunction("registerSetGameSupportListener",
                        [](Required fn) {
                            // The enum is converted on its way to Lua, so the script compares the
                            // action with the names bound in BindEnums and not with bare numbers.
                            S::registerSetGameSupportListener(
                                Needed<ZDRGameSupportAction, Table>(fn), fn.life);
                        })
        .staticFunction("showH5Page", &S::showH5Page)
        .staticFunction("openLinkInBrowser", &S::openLinkInBrowser)
        .staticFunction("registerReachabilityStatusChangeListener",
                        [](Required fn) {
                            S::registerReachabilityStatusChangeListener(
                                Needed<ZDRReachabilityStatus>(fn), fn.life);
                        })
        .staticFunction("unRegisterReachabilityStatusChangeListener",
                        &S::unRegisterReachabilityStatusChangeListener)
        .staticFunction("getCurrentReachabilityStatus", &S::getCurrentReachabilityStatus)
        .staticFunction("getDeviceId", &S::getDeviceId)
        .staticFunction("CommonRequest", [](const std::string& url, Table args,
                                            const std::string& business, Required fn) {
            // The arguments table is optional and was received by value, so it is moved on and not
            // copied. The callback gets a success flag and a table that may be nil.
            S::CommonRequest(url, std::move(args), business, Needed<bool, Table>(fn), fn.life);
        });
}

// The unread-message calls of the FAQ and community classes share one callback shape, a bool and
// an int32_t, so a script can hand the same function to the listener and to the direct query.
void BindFaqAndCommunity(Lua::Env& env) {
    using F = ZendriFAQ;
    Lua::Class<F>(env, "Zendri.SDK.ZendriFAQ")
        .staticFunction("showFAQ", &F::showFAQ)
        .staticFunction("showMyIssues", &F::showMyIssues)
        .staticFunction("showFAQSection", &F::showFAQSection)
        .staticFunction("showSingleFAQ", &F::showSingleFAQ)
        .staticFunction("showAccountLogout", &F::showAccountLogout)
        .staticFunction("showCustomerServiceSpecificView", &F::showCustomerServiceSpecificView)
        .staticFunction("registerUnreadMessageListener",
                        [](Required fn) {
                            F::registerUnreadMessageListener(Needed<bool, int32_t>(fn), fn.life);
                        })
        .staticFunction("getFaqUnreadMessage", [](Required fn) {
            F::getFaqUnreadMessage(Needed<bool, int32_t>(fn), fn.life);
        });
    using C = ZendriCommunity;
    Lua::Class<C>(env, "Zendri.SDK.ZendriCommunity")
        .staticFunction("showCommunity", &C::showCommunity)
        .staticFunction(
            "registerUnreadMsgListener",
            [](Required fn) { C::registerUnreadMsgListener(Needed<bool, int32_t>(fn), fn.life); })
        .staticFunction("getCommunityUnreadMessage", [](Required fn) {
            C::getCommunityUnreadMessage(Needed<bool, int32_t>(fn), fn.life);
        });
    using Q = QuestionnaireApi;
    // Registered under a bare name, outside Zendri.SDK, and bound by pointer with no lambda: these
    // functions take their script arguments in the form they declare.
    Lua::Class<Q>(env, "QuestionnaireApi")
        .staticFunction("RegisterQuestionnaireDataUpdate", &Q::RegisterQuestionnaireDataUpdate)
        .staticFunction("TabGetQuestionnaireData", &Q::TabGetQuestionnaireData)
        .staticFunction("TabshowQuestionnaireView", &Q::TabshowQuestionnaireView);
}

// The Google listeners and achievements stay host-side.
void BindAccount(Lua::Env& env) {
    using A = ZendriAccount;
    // The one class here with a constructor bound, so scripts can create an instance, although the
    // members bound below are static and need none.
    Lua::Class<A>(env, "Zendri.SDK.ZendriAccount")
        .ctor<>()
        .staticFunction("login", &A::login)
        .staticFunction("loginWithParam", &A::loginWithParam)
        .staticFunction("showUserCenter", &A::showUserCenter)
        .staticFunction("showBindAccountView", &A::showBindAccountView)
        .staticFunction("showSwitchAccountView", &A::showSwitchAccountView)
        .staticFunction("showStartNewGameView", &A::showStartNewGameView)
        .staticFunction("showAccountDeletedHintDialog", &A::showAccountDeletedHintDialog)
        .staticFunction("ShowSafePasswordSettingView", &A::ShowSafePasswordSettingView)
        .staticFunction("ShowForgotPasswordView", &A::ShowForgotPasswordView)
        .staticFunction("showHikitsugiManageView", &A::showHikitsugiManageView)
        .staticFunction("getAccountBindStatus", &A::getAccountBindStatus)
        .staticFunction("isAccountBind", &A::isAccountBind)
        .staticFunction("GetUserInfo", &A::GetUserInfo)
        .staticFunction("GetUserBindPlatformInfo", &A::GetUserBindPlatformInfo)
        .staticFunction(
            "GetSafePasswordStatus",
            [](Required fn) { A::GetSafePasswordStatus(Needed<bool, Table>(fn), fn.life); })
        .staticFunction("CheckSafePassword",
                        [](const std::string& password, Required fn) {
                            A::CheckSafePassword(password, Needed<bool, Table>(fn), fn.life);
                        })
        .staticFunction("registerAccountListener", [](TableArg listener) {
            // Wraps the script's table in a ScriptAccountListener, which is how the SDK's typed
            // events reach Lua. The life is taken from the same table argument, so the
            // registration is tied to the script side that made it and not to the wrapper.
            A::registerAccountListener(FromScript<ScriptAccountListener>(listener),
                                       LifeOf(listener));
        });
}

void BindTermsAndShare(Lua::Env& env) {
    using T = ZendriTerms;
    Lua::Class<T>(env, "Zendri.SDK.ZendriTerms")
        .staticFunction("ShowTermsPrivacyAgreementPage", &T::ShowTermsPrivacyAgreementPage)
        .staticFunction("RegisterTermsPrivacyAgreementCallback", [](FunctionArg fn) {
            // The callback receives one bool and may be nil, since the argument is a FunctionArg
            // and not a Required.
            T::RegisterTermsPrivacyAgreementCallback(CallbackOf<bool>(fn), LifeOf(fn));
        });
    Lua::Class<ZendriCMP>(env, "Zendri.SDK.ZendriCMP")
        .staticFunction("ShowFirstLayer", &ZendriCMP::ShowFirstLayer)
        .staticFunction("ShowSecondLayer", &ZendriCMP::ShowSecondLayer)
        .staticFunction("IsInEurope", &ZendriCMP::IsInEurope);
    using S = ZendriShare;
    // Both share calls take their callback last and accept nil for it, so a script can share
    // without listening for the result. Neither takes the outcome from a return value here: it
    // arrives as a ZendriShareResult in the callback.
    Lua::Class<S>(env, "Zendri.SDK.ZendriShare")
        .staticFunction(
            "shareLink",
            [](ZendriSharePlatform platform, const std::string& url, const std::string& title,
               const std::string& content, const std::string& imageUrl,
               const std::string& shareName, FunctionArg fn) {
                // Four neighbouring parameters, from url to imageUrl, are strings, as is shareName
                // after them. A swapped pair would compile, so the order must be kept equal in the
                // lambda and in this call.
                S::shareLink(platform, url, title, content, imageUrl, shareName,
                             CallbackOf<ZendriShareResult>(fn), LifeOf(fn));
            })
        .staticFunction(
            "sharePhoto",
            [](ZendriSharePlatform platform, const std::string& imageLocalPath,
               const std::string& shareName, const std::string& shareContent, FunctionArg fn) {
                S::sharePhoto(platform, imageLocalPath, shareName, shareContent,
                              CallbackOf<ZendriShareResult>(fn), LifeOf(fn));
            });
    // A separate class from Zendri.SDK.ZendriTerms, though both offer a function named
    // RegisterTermsPrivacyAgreementCallback. This one has no prefix and binds its function
    // directly, so scripts using one name don't reach the other.
    Lua::Class<ZendriTermsAndPrivacy>(env, "ZendriTermsAndPrivacy")
        .staticFunction("RegisterTermsPrivacyAgreementCallback",
                        &ZendriTermsAndPrivacy::RegisterTermsPrivacyAgreementCallback);
}

}  // namespace

// Writes into the given environment alone, so a newly created one needs this call before its
// scripts use these names. A new binding group has to be added to this list, or its names stay
// absent from Lua.
void RegisterSdkAccountBindings(Lua::Env& env) {
    BindEnums(env);
    BindParamTable(env);
    BindSupport(env);
    BindFaqAndCommunity(env);
    BindAccount(env);
    BindTermsAndShare(env);
}

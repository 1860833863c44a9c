/*
 * Opens the push functions, their enumerations and the notification manager to the scripts. Script
 * functions arrive as FunctionArg and are wrapped into C++ callbacks, which are handed on together
 * with a ScriptLife taken from the same arguments. Results go the other way: a switch list is
 * pushed through ScriptParamList, a failure as a shared PushSwitchRespError object.
 * RegisterPushBindings runs the three binding steps on one environment.
 */
#include "sdk/modules/PushBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SingletonBinding.h"
#include "native/LuaClass.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/core/ScriptCallbacks.h"
#include "sdk/modules/AppNotification.h"
#include "sdk/modules/ZendriLocalPush.h"
#include "sdk/modules/ZendriPush.h"

namespace {

// The switch list as the platform side sent it, as a script sequence.
struct ScriptParamList {
    // A type of its own, so that the Lua::Stack specialization below applies to this list alone
    // and not to every ParamList.
    Zendri::SDK::ParamList items;
};

}  // namespace

// The specialization must stand outside the anonymous namespace and be declared before SwitchList
// first uses the type, which is why that namespace is closed and opened again around it.
template <>
struct Lua::Stack<ScriptParamList> {
    static void Push(lua_State* L, const ScriptParamList& list) {
        Zendri::SDK::detail::PushParamValue(L, Zendri::SDK::ParamValue(list.items));
    }
    // Lists only go to the scripts.
    static Fail Get(lua_State*, int, ScriptParamList&) { return Fail::Type; }
    // Matches no script value, in step with Get, which fails for each argument.
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "list"; }
};

namespace {

using namespace Zendri::SDK;
using KIV::AppNotification;
using Ids = std::optional<std::vector<int32_t>>;

// Adapts a script function to the success callback of getPushSwitch. Without a function it returns
// an empty callback, not a lambda that would call through a null handle. The lambda keeps its own
// handle, since the answer can arrive after this call has returned.
ZendriPush::SwitchListCallback SwitchList(const FunctionArg& arg) {
    ScriptFunction fn = Share(arg);
    if (!fn) return nullptr;
    return [fn](std::optional<ParamList> list) {
        // Keeps an unset list apart from an empty one: the first reaches the script function as an
        // unset optional, the second as a sequence without items.
        std::optional<ScriptParamList> items;
        if (list) items = ScriptParamList{std::move(*list)};
        fn->Call(items);
    };
}

ZendriPush::SwitchFailCallback SwitchFailure(const FunctionArg& arg) {
    ScriptFunction fn = Share(arg);
    if (!fn) return nullptr;
    return [fn](PushSwitchRespError error) {
        // The error is moved into a shared object because BindPush binds its type as a class, so
        // the script reads errorCode and errorMsg as properties.
        fn->Call(std::make_shared<PushSwitchRespError>(std::move(error)));
    };
}

// Both callbacks come from the calling environment.
ScriptLife LifeOf(const FunctionArg& successCB, const FunctionArg& failCB) {
    // The success function decides when both are given; the failure function is asked only when
    // there is no success function. The qualified name selects the SDK's one-argument LifeOf.
    return successCB ? successCB->life : Zendri::SDK::LifeOf(failCB);
}

void BindEnums(Lua::Env& env) {
    using AS = ZendriPushAuthorizationStatus;
    // The strings are the names that scripts use. Renaming an enumerator in C++ leaves them alone,
    // while changing a string breaks scripts that refer to it, with no compile error.
    Lua::Enum(env, "Zendri.SDK.ZendriPushAuthorizationStatus")
        .value("NotDetermined", AS::NotDetermined)
        .value("Authorized", AS::Authorized)
        .value("RestrictedOpenSetting", AS::RestrictedOpenSetting)
        .value("RestrictedUnableOpenSetting", AS::RestrictedUnableOpenSetting);
    using LT = ZendriLocalPushType;
    Lua::Enum(env, "Zendri.SDK.ZendriLocalPushType")
        .value("All", LT::All)
        .value("Pending", LT::Pending)
        .value("Delivere", LT::Delivere);
}

void BindPush(Lua::Env& env) {
    using E = PushSwitchRespError;
    // SwitchFailure hands objects of this type to the scripts, so the class has to be bound for
    // its members to be readable there.
    Lua::Class<E>(env, "Zendri.SDK.PushSwitchRespError")
        .ctor<>()
        .property("errorCode", &E::errorCode)
        .property("errorMsg", &E::errorMsg);
    using P = ZendriPush;
    Lua::Class<P>(env, "Zendri.SDK.ZendriPush")
        .ctor<>()
        .staticFunction("registerForPushNotifications",
                        [](FunctionArg fn) {
                            // The same argument supplies both the typed callback and the life that
                            // goes with it; pass both, or the callback is no longer tied to its
                            // environment.
                            P::registerForPushNotifications(CallbackOf<bool>(fn),
                                                            Zendri::SDK::LifeOf(fn));
                        })
        .staticFunction("registerDidReceiveMessageListener",
                        [](FunctionArg fn) {
                            P::registerDidReceiveMessageListener(
                                CallbackOf<std::string, std::optional<ParamTable>>(fn),
                                Zendri::SDK::LifeOf(fn));
                        })
        .staticFunction("pushAuthorizationState", &P::pushAuthorizationState)
        .staticFunction("getPushSwitch",
                        [](FunctionArg successCB, FunctionArg failCB) {
                            P::getPushSwitch(SwitchList(successCB), SwitchFailure(failCB),
                                             LifeOf(successCB, failCB));
                        })
        .staticFunction(
            "setPushSwitch",
            [](const std::string& type, bool status, FunctionArg successCB, FunctionArg failCB) {
                // Success carries no values here, hence the empty CallbackOf, while failure goes
                // through the same adapter as in getPushSwitch.
                P::setPushSwitch(type, status, CallbackOf<>(successCB), SwitchFailure(failCB),
                                 LifeOf(successCB, failCB));
            })
        .staticFunction("openPushNotificationsSettings", &P::openPushNotificationsSettings);
}

void BindAppNotification(Lua::Env& env) {
    using A = AppNotification;
    // NotificationIdList is bound through a lambda that returns a copy, so a script gets a
    // snapshot: later additions do not show up in it, and changing it leaves the manager's own
    // list as it was. The lambdas for search and remove take their optional ids by value and lend
    // them to the member for the length of the call.
    BindSingleton(Lua::Class<A>(env, "Zendri.SDK.KIV.AppNotification"))
        .ctor<>()
        .method("Initialize", &A::Initialize)
        .method("ClearAlllNotifications", &A::ClearAlllNotifications)
        .method("AddNotification", &A::AddNotification)
        .method("SearchNotification", [](A& self, Ids ids) { self.SearchNotification(ids); })
        .method("RemoveNotification", [](A& self, Ids ids) { self.RemoveNotification(ids); })
        .method("RemoveNotificationWithLuaTable", &A::RemoveNotificationWithLuaTable)
        .method("OnReceived", [](A& self, int32_t action,
                                 std::optional<ParamTable> data) { self.OnReceived(action, data); })
        .method("OnSuccess", [](A& self) { self.OnSuccess(); })
        .method("OnError", [](A& self, const std::string& errMsg) { self.OnError(errMsg); })
        .method("OnCompleted",
                [](A& self, const std::vector<ParamTable>& result) { self.OnCompleted(result); })
        .property("NotificationIdList", [](const A& self) { return self.NotificationIdList; });
}

}  // namespace

void RegisterPushBindings(Lua::Env& env) {
    BindEnums(env);
    BindPush(env);
    BindAppNotification(env);
}

/*
 * Publishes the SDK's C++ classes, enums and static functions to a Lua environment under fixed
 * dotted names. RegisterSdkCoreBindings runs one Bind function per area, and each adds its entries
 * to the environment it is given. Functions with plain arguments are bound directly, while those
 * that take script callbacks go through lambdas. Such a lambda wraps the script's function or
 * table in a C++ callback or listener and passes it on together with the life of its environment,
 * so that the SDK can drop it once that environment is gone. Results then travel back by calling
 * the script function or a named entry of the table.
 */
#include "sdk/core/ScriptBindings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/tasks/CSTab.h"
#include "engine/Task.h"
#include "native/LuaClass.h"
#include "sdk/ZendriTool.h"
#include "sdk/core/AppReviewCompletedImpl.h"
#include "sdk/core/ParamTableStack.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/core/ScriptCallbacks.h"
#include "sdk/core/Utils.h"
#include "sdk/core/ZDRFirebaseCrashReport.h"
#include "sdk/core/ZendriEventReport.h"
#include "sdk/core/ZendriPlayerInfo.h"
#include "sdk/core/ZendriSDK.h"
#include "sdk/core/ZendriSDKInitializer.h"

namespace {

using namespace Zendri::SDK;
using Notch = ZendriTool::ZendriToolNotchProperty;
using Rect = ZendriTool::ZendriToolRect;

// Turns an optional script function into the SDK's completion type. Without a function it returns
// an empty completion instead of a lambda that would call nothing, so the SDK can test for it. The
// lambda captures the shared handle by value, which keeps the script function alive for as long as
// a copy of the completion exists.
ZendriSDK::Completion Completion(const FunctionArg& arg) {
    ScriptFunction fn = Share(arg);
    if (!fn) return nullptr;
    return [fn] { fn->Call(); };
}

// Adapts a script table to the C++ listener interface. Each override calls the table's entry of
// the same name, so the strings are part of what scripts must provide: renaming a C++ method does
// not rename the entry that is looked up. The listener classes below follow the same pattern.
class ScriptAppReviewListener final : public ZendriTool::IAppReviewCompletedListener {
public:
    explicit ScriptAppReviewListener(Lua::Table table) : script_(std::move(table)) {}
    void OnSuccess() override { script_.Call("OnSuccess"); }
    void OnFailure(int32_t errCode) override { script_.Call("OnFailure", errCode); }

private:
    ScriptListener script_;
};

class ScriptNotchListener final : public ZendriTool::ZendriToolOnNotchScreenListener {
public:
    explicit ScriptNotchListener(Lua::Table table) : script_(std::move(table)) {}
    void OnNotchCompleted(const Notch& notch) override {
        // The notch arrives by reference and belongs to the caller. The script gets its own shared
        // copy, which it may keep after this call has returned.
        script_.Call("OnNotchCompleted", std::make_shared<Notch>(notch));
    }
    void OnNotchError(int32_t errCode, const std::string& errMsg) override {
        script_.Call("OnNotchError", errCode, errMsg);
    }

private:
    ScriptListener script_;
};

class ScriptScreenshotListener final : public ZendriTool::ZendriToolScreenScreenshotListener {
public:
    explicit ScriptScreenshotListener(Lua::Table table) : script_(std::move(table)) {}
    // The entry looked up in the table is spelled "OnScreenShoted", exactly as the C++ method is.
    void OnScreenShoted(const std::string& imagePath) override {
        script_.Call("OnScreenShoted", imagePath);
    }

private:
    ScriptListener script_;
};

class ScriptOpenAppListener final : public ZendriTool::ZDROpenExternalAppListener {
public:
    explicit ScriptOpenAppListener(Lua::Table table) : script_(std::move(table)) {}
    void OpenResult(bool isSuccess) override { script_.Call("OpenResult", isSuccess); }

private:
    ScriptListener script_;
};

class ScriptAdStrategyHandler final : public FetchAdStrategyCompletionHandler {
public:
    explicit ScriptAdStrategyHandler(Lua::Table table) : script_(std::move(table)) {}
    void OnCompleted(bool isSuccess, bool isMatch, const ParamTable* response) override {
        // A missing response stays distinct from an empty one: a null pointer leaves the optional
        // empty, while a response without pairs gives an optional that holds an empty table. The
        // table is copied because the pointer is only borrowed for the duration of the call.
        std::optional<ParamTable> table;
        if (response) table = *response;
        script_.Call("OnCompleted", isSuccess, isMatch, table);
    }

private:
    ScriptListener script_;
};

// Gives an omitted text argument as an empty string, for functions that take a plain string. A
// script that leaves the argument out and one that passes "" are therefore treated alike.
std::string Text(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

// Publishes the enum members under the names scripts use. The first three enums are listed by
// hand, so a member added in C++ stays invisible to scripts until a line is added here. The names
// are matched as text, including the spelling Unknow.
void BindEnums(Lua::Env& env) {
    Lua::Enum(env, "Zendri.SDK.ZendriAppEnvironment")
        .value("Unknow", ZendriAppEnvironment::Unknow)
        .value("Debug", ZendriAppEnvironment::Debug)
        .value("Beta", ZendriAppEnvironment::Beta)
        .value("Release", ZendriAppEnvironment::Release);
    Lua::Enum(env, "Zendri.SDK.ZendriLogLevel")
        .value("Off", ZendriLogLevel::Off)
        .value("Error", ZendriLogLevel::Error)
        .value("Warning", ZendriLogLevel::Warning)
        .value("Info", ZendriLogLevel::Info)
        .value("Debug", ZendriLogLevel::Debug)
        .value("Verbose", ZendriLogLevel::Verbose);
    Lua::Enum(env, "Zendri.SDK.ZendriLogFlag")
        .value("Error", ZendriLogFlag::Error)
        .value("Warning", ZendriLogFlag::Warning)
        .value("Info", ZendriLogFlag::Info)
        .value("Debug", ZendriLogFlag::Debug)
        .value("Verbose", ZendriLogFlag::Verbose);
    // This enum needs a named object because its members are added in a loop over EnumMembers. A
    // language added to that list reaches scripts without a change here.
    Lua::Enum languages(env, "Zendri.SDK.ZendriAppLanguage");
    for (const auto& member : EnumMembers<ZendriAppLanguage>::list)
        languages.value(member.name, member.value);
}

void BindPlayerInfo(Lua::Env& env) {
    // The constructor takes six values in a fixed order, of which the fourth and the sixth may be
    // absent. Several neighbouring ones are plain strings, so swapped arguments would not be
    // caught by their types.
    Lua::Class<ZendriPlayerInfo>(env, "Zendri.SDK.ZendriPlayerInfo")
        .ctor<std::string, std::string, std::string, std::optional<std::string>, std::string,
              std::optional<ParamTable>>()
        .property("ID", &ZendriPlayerInfo::ID)
        .property("Name", &ZendriPlayerInfo::Name)
        .property("ServerID", &ZendriPlayerInfo::ServerID)
        .property("ZoneID", &ZendriPlayerInfo::ZoneID)
        .property("VipLevel", &ZendriPlayerInfo::VipLevel)
        .property("Extension", &ZendriPlayerInfo::Extension)
        .method("IsValid", &ZendriPlayerInfo::IsValid)
        .method("ToJson", &ZendriPlayerInfo::ToJson);
}

void BindLifecycle(Lua::Env& env) {
    using S = ZendriSDK;
    // Lua names are case-sensitive, so "online" and "Online" are two separate entries bound to two
    // different C++ functions. The mixed capitals of the other names matter to scripts in the same
    // way.
    Lua::Class<S>(env, "Zendri.SDK.ZendriSDK")
        .staticFunction("Init", [](FunctionArg fn) { S::Init(Completion(fn), LifeOf(fn)); })
        .staticFunction("InitThirdPartySDKs",
                        [](std::optional<ParamTable> options, FunctionArg fn) {
                            // The options are moved because they are not needed again. The
                            // function argument is not moved, since Completion and LifeOf both
                            // read it and C++ does not fix which of the two runs first.
                            S::InitThirdPartySDKs(std::move(options), Completion(fn), LifeOf(fn));
                        })
        .staticFunction("GetSDKStatus", &S::GetSDKStatus)
        .staticFunction("setAppChannel", &S::setAppChannel)
        .staticFunction("setAppEnvironment", &S::setAppEnvironment)
        .staticFunction("setAppVersion", &S::setAppVersion)
        .staticFunction("setAppLanguage", &S::setAppLanguage)
        .staticFunction("getAppLanguageCodeString", &S::getAppLanguageCodeString)
        .staticFunction("setGameReviewing", &S::setGameReviewing)
        .staticFunction("online", &S::online)
        .staticFunction("Online", &S::Online)
        .staticFunction("reline", &S::reline)
        .staticFunction("offline", &S::offline)
        .staticFunction("updateGamePlayer",
                        [](const std::string& playerName, const std::string& playerId,
                           const std::string& serverId, const std::string& sysPhoto,
                           const std::string& extension, FunctionArg fn) {
                            // Stays empty when the script passes no function, and is handed on in
                            // that state. Completion cannot be used here because this callback
                            // carries a success flag to the script.
                            std::function<void(bool)> callback;
                            if (ScriptFunction f = Share(fn))
                                callback = [f](bool isSuccess) { f->Call(isSuccess); };
                            S::updateGamePlayer(playerName, playerId, serverId, sysPhoto, extension,
                                                std::move(callback), LifeOf(fn));
                        })
        .staticFunction("getAppInfo", &S::getAppInfo)
        .staticFunction("SetChinaVersion", &S::SetChinaVersion)
        .staticFunction("UploadLog",
                        [](FunctionArg fn) {
                            // The action is filled in only if a function was given. Its url and
                            // error go to the script as optionals, so a missing text is not turned
                            // into an empty one as Text would do.
                            S::UploadLogAction action;
                            if (ScriptFunction f = Share(fn))
                                action = [f](bool ok, std::optional<std::string> url,
                                             std::optional<std::string> error) {
                                    f->Call(ok, url, error);
                                };
                            S::UploadLog(std::move(action), LifeOf(fn));
                        })
        .staticFunction("setLogLevel", &S::setLogLevel)
        .staticFunction("SetLogEnabled", &S::SetLogEnabled)
        .staticFunction("Log",
                        [](ZendriLogFlag flag, const std::string& msg,
                           std::optional<std::string> subTag) { S::Log(flag, msg, Text(subTag)); })
        .staticFunction("LogError",
                        [](const std::string& msg, std::optional<std::string> tag) {
                            // The tag may be left out by the script, and Text then supplies an
                            // empty string. The wrappers for the other levels do the same, which
                            // lets scripts log with the message alone.
                            S::LogError(msg, Text(tag));
                        })
        .staticFunction("LogWarning",
                        [](const std::string& msg, std::optional<std::string> tag) {
                            S::LogWarning(msg, Text(tag));
                        })
        .staticFunction("LogInfo",
                        [](const std::string& msg, std::optional<std::string> tag) {
                            S::LogInfo(msg, Text(tag));
                        })
        .staticFunction("LogDebug",
                        [](const std::string& msg, std::optional<std::string> tag) {
                            S::LogDebug(msg, Text(tag));
                        })
        .staticFunction("LogVerbose", [](const std::string& msg, std::optional<std::string> tag) {
            S::LogVerbose(msg, Text(tag));
        });

    // This class is published without the Zendri.SDK prefix that the class above has, so scripts
    // reach it under its bare name. Adding the prefix would break scripts that use the present
    // name.
    Lua::Class<ZendriSDKInitializer>(env, "ZendriSDKInitializer")
        .staticFunction("SDKInit", &ZendriSDKInitializer::SDKInit)
        .staticFunction("TabInitThirdPartySDKs", &ZendriSDKInitializer::TabInitThirdPartySDKs);
}

void BindEventReport(Lua::Env& env) {
    using E = ZendriEventReport;
    // Each name is offered through a getter that builds a std::string, and no setter is
    // registered. The values come from the C++ constants, so a change there reaches scripts
    // without an edit here.
    Lua::Class<ZDRTracePlatform>(env, "Zendri.SDK.ZDRTracePlatform")
        .staticProperty("Zendri", [] { return std::string(ZDRTracePlatform::Zendri); })
        .staticProperty("Facebook", [] { return std::string(ZDRTracePlatform::Facebook); })
        .staticProperty("Firebase", [] { return std::string(ZDRTracePlatform::Firebase); })
        .staticProperty("Adjust", [] { return std::string(ZDRTracePlatform::Adjust); })
        .staticProperty("TTTracker", [] { return std::string(ZDRTracePlatform::TTTracker); });
    // The report functions are bound by address, so their C++ parameter lists are also what a
    // script has to pass. Only FetchAdStrategy needs a lambda, because its handler arrives as a
    // script table and must first become a C++ handler object.
    Lua::Class<E>(env, "Zendri.SDK.ZendriEventReport")
        .staticFunction("reportFinishGuide", &E::reportFinishGuide)
        .staticFunction("reportLevel", &E::reportLevel)
        .staticFunction("reportStartCheckout", &E::reportStartCheckout)
        .staticFunction("reportCancelPay", &E::reportCancelPay)
        .staticFunction("reportPay", &E::reportPay)
        .staticFunction("reportJoinGroup", &E::reportJoinGroup)
        .staticFunction("reportAlliance", &E::reportAlliance)
        .staticFunction("reportPvp", &E::reportPvp)
        .staticFunction("reportEnterGameStore", &E::reportEnterGameStore)
        .staticFunction("ReportPurchase", &E::ReportPurchase)
        .staticFunction("reportEnterGiftBagStore", &E::reportEnterGiftBagStore)
        .staticFunction("reportGetGift", &E::reportGetGift)
        .staticFunction("reportConsumerVirtualCurrency", &E::reportConsumerVirtualCurrency)
        .staticFunction("reportShare", &E::reportShare)
        .staticFunction("reportCustomEvent", &E::reportCustomEvent)
        .staticFunction("ZDRReportEvent", &E::ZDRReportEvent)
        .staticFunction("ZDRReportError", &E::ZDRReportError)
        .staticFunction("ZDRReportClient", &E::ZDRReportClient)
        .staticFunction(
            "FetchAdStrategy", [](std::optional<ParamTable> parameters, TableArg handler) {
                // The handler argument is used twice, once to build the C++ handler and once for
                // its life, so it is left unmoved. The parameters are used once and can be moved.
                E::FetchAdStrategy(std::move(parameters),
                                   FromScript<ScriptAdStrategyHandler>(handler), LifeOf(handler));
            });
}

void BindCrashReport(Lua::Env& env) {
    using F = ZDRFIRStackFrame;
    // Each field is published under two spellings that point to the same member. A script that
    // sets ClassName to "Shop" reads "Shop" back from className, because there is no second copy
    // to keep in step.
    Lua::Class<F>(env, "Zendri.SDK.ZDRFIRStackFrame")
        .ctor<>()
        .property("className", &F::className)
        .property("methodName", &F::methodName)
        .property("fileName", &F::fileName)
        .property("lineNumber", &F::lineNumber)
        .property("ClassName", &F::className)
        .property("MethodName", &F::methodName)
        .property("FileName", &F::fileName)
        .property("LineNumber", &F::lineNumber);
    using C = ZDRFirebaseCrashReport;
    Lua::Class<C>(env, "Zendri.SDK.ZDRFirebaseCrashReport")
        .staticFunction("setCustomValue", &C::setCustomValue)
        .staticFunction(
            "recordException",
            [](std::optional<std::string> name, std::optional<std::string> reason,
               std::optional<std::vector<std::shared_ptr<F>>> stackTrace) {
                // Scripts hold frames as shared objects while recordException takes them by value,
                // so the list is rebuilt here. The copies are independent of any later change the
                // script makes to its frame objects.
                std::vector<F> frames;
                // An absent stack trace is treated as an empty list. Empty entries are skipped
                // because they cannot be dereferenced: a list of a frame, nothing and another
                // frame gives two frames in their original order.
                for (const auto& frame : stackTrace.value_or(std::vector<std::shared_ptr<F>>{}))
                    if (frame) frames.push_back(*frame);
                // Name and reason are passed on as optionals, so an absent one can still be told
                // from an empty text. Log and SetUserID below use Text instead and lose that
                // difference.
                C::recordException(std::move(name), std::move(reason), frames);
            })
        .staticFunction("Log", [](std::optional<std::string> msg) { C::Log(Text(msg)); })
        .staticFunction("SetUserID", [](std::optional<std::string> id) { C::SetUserID(Text(id)); });
}

// Binds the rectangle and notch value types, the review callback class and then the device
// functions that use them. Functions with a listener take a script table, wrap it with FromScript
// and pass its life beside it.
void BindDeviceTool(Lua::Env& env) {
    Lua::Class<Rect>(env, "Zendri.SDK.ZendriTool.ZendriToolRect")
        .ctor<>()
        .property("left", &Rect::left)
        .property("top", &Rect::top)
        .property("right", &Rect::right)
        .property("bottom", &Rect::bottom)
        .method("ToJson", &Rect::ToJson);
    // Reading safeInsetRect gives the script a new copy of the rectangle. Writing
    // notch.safeInsetRect.left = 5 therefore changes only that copy: a script has to take the
    // rectangle, change it and assign it back. Assigning nothing resets the rectangle to a default
    // one.
    Lua::Class<Notch>(env, "Zendri.SDK.ZendriTool.ZendriToolNotchProperty")
        .ctor<>()
        .property(
            "safeInsetRect", [](const Notch& n) { return std::make_shared<Rect>(n.safeInsetRect); },
            [](Notch& n, std::shared_ptr<Rect> rect) { n.safeInsetRect = rect ? *rect : Rect{}; })
        .property("notchScreen", &Notch::notchScreen)
        .property("statusBarHeight", &Notch::statusBarHeight)
        .property("screenRotation", &Notch::screenRotation)
        .method("ToJson", &Notch::ToJson);
    // This class has a bare global name too. Its objects can be passed to showAppReview as they
    // are, in place of a table of functions.
    Lua::Class<AppReviewCompletedImpl>(env, "AppReviewCompletedImpl")
        .ctor<>()
        .method("OnSuccess", &AppReviewCompletedImpl::OnSuccess)
        .method("OnFailure", &AppReviewCompletedImpl::OnFailure);

    using T = ZendriTool;
    // showAppReview is registered twice under one name, once for an AppReviewCompletedImpl object
    // and once for a script table. The two lambdas differ only in the type of their second
    // argument.
    Lua::Class<T>(env, "Zendri.SDK.ZendriTool")
        .staticFunction("carrier", &T::carrier)
        .staticFunction("carrierName", &T::carrierName)
        .staticFunction("platform", &T::platform)
        .staticFunction("OSVersion", &T::OSVersion)
        .staticFunction("deviceModel", &T::deviceModel)
        .staticFunction("deviceLanguage", &T::deviceLanguage)
        .staticFunction("openAppStore", &T::openAppStore)
        .staticFunction("showAppReview",
                        [](const std::string& ext, std::shared_ptr<AppReviewCompletedImpl> impl) {
                            // The argument is already a C++ listener object, so it is handed over
                            // without a wrapper, and no life is passed with it.
                            T::showAppReview(ext, std::move(impl));
                        })
        .staticFunction("showAppReview",
                        [](const std::string& ext, TableArg listener) {
                            // A table is wrapped in a listener that calls its OnSuccess or
                            // OnFailure entry. The table's life goes along because the answer may
                            // come after the scripts have been restarted.
                            T::showAppReview(ext, FromScript<ScriptAppReviewListener>(listener),
                                             LifeOf(listener));
                        })
        .staticFunction("getAvailableMemory", &T::getAvailableMemory)
        .staticFunction("getUsedMemory", &T::getUsedMemory)
        .staticFunction("GetUsedMemoryForApp",
                        [](ScriptArg<Lua::Function> fn) {
                            // The function is required here, so there is no test for an absent one
                            // as in Completion. It is moved into shared storage so that copies of
                            // the lambda share one script reference instead of each making their
                            // own.
                            auto f = std::make_shared<const Lua::Function>(std::move(fn.value));
                            // Reading fn.life is still valid after the move above, because only
                            // the separate member fn.value was moved from.
                            T::GetUsedMemoryForApp([f](int32_t used) { f->Call(used); }, fn.life);
                        })
        .staticFunction("getTotalMemory", &T::getTotalMemory)
        .staticFunction("isNotchScreen", &T::isNotchScreen)
        .staticFunction("getStatusBarHeight", &T::getStatusBarHeight)
        .staticFunction("enableScreenScreenshotMonitor",
                        [](TableArg listener) {
                            // The script's table must have an OnScreenShoted entry to receive the
                            // image path. The disable function below takes no listener, so it can
                            // be bound by address.
                            T::enableScreenScreenshotMonitor(
                                FromScript<ScriptScreenshotListener>(listener), LifeOf(listener));
                        })
        .staticFunction("disableScreenScreenshotMonitor", &T::disableScreenScreenshotMonitor)
        .staticFunction("GetTotalDiskSpace", &T::GetTotalDiskSpace)
        .staticFunction("GetAvailableDiskSpace", &T::GetAvailableDiskSpace)
        .staticFunction("openExternalApp",
                        [](const std::string& url, TableArg listener) {
                            T::openExternalApp(url, FromScript<ScriptOpenAppListener>(listener),
                                               LifeOf(listener));
                        })
        .staticFunction("getNotchScreen",
                        [](TableArg listener) {
                            // The outcome arrives through the listener: OnNotchCompleted with a
                            // notch object, or OnNotchError with a code and a message.
                            // getNotchScreenSync below returns its result directly instead.
                            T::getNotchScreen(FromScript<ScriptNotchListener>(listener),
                                              LifeOf(listener));
                        })
        .staticFunction("getNotchScreenSync", []() -> std::shared_ptr<Notch> {
            // The result may be empty, which is passed to the script as a null object. Otherwise
            // the notch is moved into shared storage, so the script owns what it receives and can
            // keep it. A script has to test the result before reading its fields.
            auto notch = T::getNotchScreenSync();
            return notch ? std::make_shared<Notch>(std::move(*notch)) : nullptr;
        });
}

// Static members of the application core's toolbox, bound one by one so that
// its own class binding stays untouched.
void BindToolbox(Lua::Env& env) {
    // The tasks cross as the host's task objects: a script tests whether one
    // finished and how.
    using SharedTask = std::shared_ptr<Orvel::Task<void>>;
    // Each call moves the returned task into a shared pointer, so the task object lives on for as
    // long as the script holds it. The lambda itself returns at once and does not wait for the
    // task to finish, which leaves the waiting to the script.
    env.Bind("Host.Utils.InitializeCrashlytics",
             []() -> SharedTask {
                 return std::make_shared<Orvel::Task<void>>(Utils::InitializeCrashlytics());
             })
        .Bind("Host.Utils.InitializeCrashReporting",
              []() -> SharedTask {
                  return std::make_shared<Orvel::Task<void>>(Utils::InitializeCrashReporting());
              })
        .Bind("Host.Utils.WaitSDKInitComplete",
              []() -> SharedTask {
                  return std::make_shared<Orvel::Task<void>>(Utils::WaitSDKInitComplete());
              })
        .Bind("Host.Utils.GetIsSDKInitComplete", &Utils::GetIsSDKInitComplete)
        .Bind("Host.Utils.ReportCustomEvent", &Utils::ReportCustomEvent)
        .Bind("Host.Utils.ZDRReportEvent", &Utils::ZDRReportEvent)
        .Bind("Host.Utils.ReportEvent",
              [](const std::string& eventName, std::optional<ParamTable> eventArgs) {
                  // The event's arguments are optional and are moved on unchanged, so the callee
                  // can tell an event without arguments from one with an empty table.
                  Utils::ReportEvent(eventName, std::move(eventArgs));
              })
        .Bind("Host.Utils.UpdateGamePlayer", &Utils::UpdateGamePlayer)
        .Bind("Host.Utils.ReportException", &Utils::ReportException)
        .Bind("Host.Utils.GetSDKLanguageEnum", &Utils::GetSDKLanguageEnum);
}

}  // namespace

// Entry point of this file. It keeps no state of its own and everything goes into the environment
// passed in, so an environment created later needs its own call before its scripts can use these
// names.
void RegisterSdkCoreBindings(Lua::Env& env) {
    BindEnums(env);
    BindPlayerInfo(env);
    BindLifecycle(env);
    BindEventReport(env);
    BindCrashReport(env);
    BindDeviceTool(env);
    BindToolbox(env);
}

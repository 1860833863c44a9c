// Host.RemoteDebugUtils, Host.WebAssetMgr with its requests and queue,
// Host.AssetPackMgr and Host.PlayAssetDeliveryUtils.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/tasks/CSTab.h"
#include "files/ScriptBindings.h"
#include "files/assets/AssetPackMgr.h"
#include "files/assets/PlayAssetDeliveryUtils.h"
#include "files/assets/WebAssetMgr.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/LuaClass.h"

namespace {

// A script function kept by the host as a callback. Held through a
// shared_ptr: copies of the callback must not make new references.
template <class... A>
struct ScriptCallback {
    // Copying the std::function copies this struct, which only raises the shared count; the script
    // function is let go with the last copy.
    std::shared_ptr<const Lua::Function> fn;
    void operator()(A... args) const { fn->Call(args...); }
};

// A nil from the script becomes an empty std::function, so a cleared callback and one never set
// look the same to the host. The argument types are part of the stored type, and a CallbackView
// must name the same ones to find the script function again.
template <class... A>
std::function<void(A...)> FromScript(std::optional<Lua::Function> fn) {
    if (!fn) return nullptr;
    return ScriptCallback<A...>{std::make_shared<const Lua::Function>(std::move(*fn))};
}

// What a script reads of a callback: its own function back, a callable
// function for one of the host's (the end callback of the address convertor's
// request), nil when there is none.
template <class... A>
struct CallbackView {
    std::function<void(A...)> fn;
    // Not owned, so the text has to outlive the view; the bindings here pass string literals.
    const char* member;
};

}  // namespace

// Lets a view go to a script, one way only: Get fails on any input and Match gives 0, so a view
// cannot come in as an argument. The setters take an optional Lua::Function instead.
template <class... A>
struct Lua::Stack<CallbackView<A...>> {
    static void Push(lua_State* L, const CallbackView<A...>& v) {
        if (!v.fn) return lua_pushnil(L);
        // target answers only for the exact stored type. A callback made by FromScript<bool> is
        // found through a CallbackView<bool> and its script function is pushed; any other callable
        // gives null here and is wrapped below.
        if (const auto* script = v.fn.template target<ScriptCallback<A...>>())
            return script->fn->Push(L);
        Lua::detail::PushOverloadSet(L, v.member, Lua::detail::MakeStatic(v.fn));
        // The overload set on top of the stack becomes the closure's single upvalue and is popped
        // by this call, so one value is left for the script, as in the nil case.
        lua_pushcclosure(L, &Lua::detail::Dispatch, 1);
    }
    static Fail Get(lua_State*, int, CallbackView<A...>&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "callback"; }
};

namespace {

using Request = WebAssetDownloadRequest;

void BindRemoteDebugUtils(Lua::Env& env) {
    // The host's setting that allows the override folder stays out of the
    // scripts' reach: they could otherwise allow it themselves.
    Lua::Class<RemoteDebugUtils>(env, "RemoteDebugUtils")
        .staticFunction("Initialize", &RemoteDebugUtils::Initialize)
        .staticProperty("bRemoteDebugEnabled", &RemoteDebugUtils::bRemoteDebugEnabled,
                        &RemoteDebugUtils::SetRemoteDebugEnabled)
        .staticProperty("RemoteDebugPath", &RemoteDebugUtils::RemoteDebugPath,
                        &RemoteDebugUtils::SetRemoteDebugPath);
}

// Of the three classes registered here only WebAssetInfo is given a constructor; scripts reach
// requests through the manager's pending list.
void BindWebRequest(Lua::Env& env) {
    Lua::Class<Request>(env, "WebAssetDownloadRequest")
        .property("file", &Request::file)
        .property("requestId", &Request::requestId)
        .property(
            "endCallback",
            [](const Request& r) {
                // The view holds its own copy of the callback, so it stays valid if the request's
                // callback is replaced meanwhile.
                return CallbackView<bool>{r.endCallback, "WebAssetDownloadRequest.endCallback"};
            },
            [](Request& r, std::optional<Lua::Function> fn) {
                r.endCallback = FromScript<bool>(std::move(fn));
            })
        .property(
            "progressCallback",
            [](const Request& r) {
                return CallbackView<float>{r.progressCallback,
                                           "WebAssetDownloadRequest.progressCallback"};
            },
            [](Request& r, std::optional<Lua::Function> fn) {
                // The float here and the one in the getter's view must agree; otherwise a script
                // would read back a wrapper instead of the function it set.
                r.progressCallback = FromScript<float>(std::move(fn));
            });
    Lua::Class<WebAssetRequestList>(env, "WebAssetRequestList")
        .property("Count", &WebAssetRequestList::Count)
        .method("Get", &WebAssetRequestList::Get)
        .method("RemoveAt", &WebAssetRequestList::RemoveAt)
        .method("Remove", &WebAssetRequestList::Remove)
        .method("Clear", &WebAssetRequestList::Clear);
    Lua::Class<WebAssetInfo>(env, "WebAssetInfo")
        .ctor<>()
        .property("basePath", &WebAssetInfo::basePath);
}

void BindWebAssetMgr(Lua::Env& env) {
    using M = WebAssetMgr;
    Lua::Class<M>(env, "WebAssetMgr")
        .staticProperty("Instance", &M::Instance)
        .method("DownloadWithBasePath",
                [](M& web, const std::string& basePath, const std::string& file,
                   std::optional<Lua::Function> end, std::optional<Lua::Function> progress) {
                    // Either callback may be left out and then arrives empty. The end callback
                    // passes a bool, the progress callback a float, and FromScript makes the
                    // std::function for each.
                    web.DownloadWithBasePath(basePath, file, FromScript<bool>(std::move(end)),
                                             FromScript<float>(std::move(progress)));
                })
        .method("GetPendingDownloadRequests", &M::GetPendingDownloadRequests)
        .method("RemoveAllPendingRequests", &M::RemoveAllPendingRequests)
        .method("SetNewRequestCallback",
                [](M& web, std::optional<Lua::Function> fn) {
                    // This callback passes no arguments, unlike the cancel callback below, which
                    // passes an int32_t.
                    web.SetNewRequestCallback(FromScript<>(std::move(fn)));
                })
        .method("SetCancelCallback",
                [](M& web, std::optional<Lua::Function> fn) {
                    web.SetCancelCallback(FromScript<int32_t>(std::move(fn)));
                })
        .method("CancelDownload", &M::CancelDownload)
        .method("GetWebLocalPath", &M::GetWebLocalPath)
        .method("IsWebAssetDownloaded", &M::IsWebAssetDownloaded)
        .method("SetLocalRoot", &M::SetLocalRoot)
        .method("GetLocalRoot", &M::GetLocalRoot);
}

void BindAssetPackMgr(Lua::Env& env) {
    using M = AssetPackMgr;
    Lua::Class<M>(env, "AssetPackMgr")
        .staticProperty("Instance", &M::Instance)
        .method("IsAssetPackEnabled", &M::IsAssetPackEnabled)
        .method("IsAssetPackDownloaded", &M::IsAssetPackDownloaded)
        .method("GetAssetPackPath", &M::GetAssetPackPath)
        // Scripts have no awaitable of the host's: they learn the end through
        // the callback (or use TabDownloadAssetPack).
        .method("DownloadAssetPack",
                [](M& packs, const std::string& name, std::optional<Lua::Function> end) {
                    // Whatever the host's call returns is dropped here, and a missing callback is
                    // passed on as an empty one.
                    packs.DownloadAssetPack(name, FromScript<bool>(std::move(end)));
                })
        .method("TabDownloadAssetPack", &M::TabDownloadAssetPack);
}

void BindPlayAssetDeliveryUtils(Lua::Env& env) {
    using P = PlayAssetDeliveryUtils;
    // The functions are bound directly by pointer, with no adapter. The quoted names are what
    // scripts call, so changing one breaks the scripts that use it even though the C++ still
    // builds.
    Lua::Class<P>(env, "PlayAssetDeliveryUtils")
        .staticFunction("registerListener", &P::registerListener)
        .staticFunction("unregisterListener", &P::unregisterListener)
        .staticFunction("fetch", &P::fetch)
        .staticFunction("fetchdirectly", &P::fetchdirectly)
        .staticFunction("cancel", &P::cancel)
        .staticFunction("remove", &P::remove)
        .staticFunction("getPackStates", &P::getPackStates)
        .staticFunction("getAbsoluteAssetPath", &P::getAbsoluteAssetPath)
        .staticFunction("getPackLocation", &P::getPackLocation)
        .staticFunction("showCellularDataConfirmation", &P::showCellularDataConfirmation)
        .staticFunction("IsAssetPackDownloaded", &P::IsAssetPackDownloaded)
        .staticFunction("GetPackStatesRequestResult", &P::GetPackStatesRequestResult)
        .staticFunction("TabGetPackStatesAsync", &P::TabGetPackStatesAsync);
}

}  // namespace

// The one entry point of this group, and the only function here visible outside the source: it
// adds all the classes above to the environment it is given.
void RegisterAssetsBindings(Lua::Env& env) {
    BindRemoteDebugUtils(env);
    BindWebRequest(env);
    BindWebAssetMgr(env);
    BindAssetPackMgr(env);
    BindPlayAssetDeliveryUtils(env);
}

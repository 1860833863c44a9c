// Host.WebAssetMgr with its requests and queue, Host.AssetPackMgr,
// Host.PlayAssetDeliveryUtils, Host.AddressableMgr, Host.ResMgr, and what the
// scripts hold of the catalog: its handles and locations, their enums, and
// Host.Orvel.AddressableAssets.Addressables with Release and ReleaseInstance.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/Singleton.h"
#include "core/SingletonBinding.h"
#include "core/tasks/CSTab.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Transform.h"
#include "engine/addressables/Addressables.h"
#include "files/ScriptBindings.h"
#include "files/assets/AddressableMgr.h"
#include "files/assets/AssetPackMgr.h"
#include "files/assets/PlayAssetDeliveryUtils.h"
#include "files/assets/ResMgr.h"
#include "files/assets/WebAssetMgr.h"
#include "native/LuaClass.h"

namespace {

// A script function kept by the host as a callback. Held through a
// shared_ptr: copies of the callback must not make new references.
template <class... A>
struct ScriptCallback {
    // std::function copies its target freely; each copy shares this pointer, and the Lua::Function
    // is destroyed with the last of them.
    std::shared_ptr<const Lua::Function> fn;
    void operator()(A... args) const { fn->Call(args...); }
};

// An empty optional becomes an empty std::function, so a host test such as `if (callback)` sees
// that there is none. Otherwise the function is moved into a ScriptCallback with the same argument
// list, the exact type that CallbackView looks for when the callback is read back.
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
    // Used only when a host function is pushed, as the name of its overload set. The callers give
    // string literals, so the pointer outlives the view.
    const char* member;
};

}  // namespace

// Values of this type go one way, from host to script. Push does the work, while Get and Match
// refuse whatever they are asked, so a setter has to take std::optional<Lua::Function> and go
// through FromScript instead.
template <class... A>
struct Lua::Stack<CallbackView<A...>> {
    static void Push(lua_State* L, const CallbackView<A...>& v) {
        if (!v.fn) return lua_pushnil(L);
        // target gives a pointer only when the stored type is exactly ScriptCallback<A...>. A
        // script that reads a callback and assigns it again therefore gets its own function both
        // times, and no layers of wrappers build up.
        if (const auto* script = v.fn.template target<ScriptCallback<A...>>())
            return script->fn->Push(L);
        // The overload set has to be on the stack before the closure is made: lua_pushcclosure
        // pops that one value and keeps it as the upvalue of Dispatch. The net effect is one
        // pushed value, as in the other two branches.
        Lua::detail::PushOverloadSet(L, v.member, Lua::detail::MakeStatic(v.fn));
        lua_pushcclosure(L, &Lua::detail::Dispatch, 1);
    }
    static Fail Get(lua_State*, int, CallbackView<A...>&) { return Fail::Type; }
    static int Match(lua_State*, int) { return 0; }
    static const char* Name(lua_State*) { return "callback"; }
};

namespace {

using Request = WebAssetDownloadRequest;

// The two callbacks need lambdas because a script function has to be converted in both directions:
// CallbackView on reading, FromScript on writing. Only WebAssetInfo gets a constructor here;
// requests are made by WebAssetMgr::DownloadWithBasePath.
void BindWebRequest(Lua::Env& env) {
    Lua::Class<Request>(env, "WebAssetDownloadRequest")
        .property("file", &Request::file)
        .property("requestId", &Request::requestId)
        .property(
            "endCallback",
            [](const Request& r) {
                // The argument list must match that of FromScript in the setter. With a different
                // one the target lookup would miss, and a script function would come back wrapped
                // as if it were the host's.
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
                // An empty optional clears the callback, since FromScript then gives an empty
                // function.
                r.progressCallback = FromScript<float>(std::move(fn));
            });
    // Indexes reach the list unchanged, so a script walks from 0 to Count - 1, not from 1 to Count
    // as over a Lua table. RemoveAt moves the later requests down by one, so a loop that removes
    // should run backwards or stay at the same index.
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
    // The methods that take callbacks go through lambdas to turn script functions into
    // std::function; the others are bound directly.
    Lua::Class<M>(env, "WebAssetMgr")
        .staticProperty("Instance", &M::Instance)
        .method("DownloadWithBasePath",
                [](M& web, const std::string& basePath, const std::string& file,
                   std::optional<Lua::Function> end, std::optional<Lua::Function> progress) {
                    // The manager announces the request before this call returns, so a new-request
                    // callback set by a script runs inside the script's own call. Both callbacks
                    // may be left out.
                    web.DownloadWithBasePath(basePath, file, FromScript<bool>(std::move(end)),
                                             FromScript<float>(std::move(progress)));
                })
        .method("GetPendingDownloadRequests", &M::GetPendingDownloadRequests)
        .method("RemoveAllPendingRequests", &M::RemoveAllPendingRequests)
        .method("SetNewRequestCallback",
                [](M& web, std::optional<Lua::Function> fn) {
                    // An empty optional removes the callback; requests are then still queued, but
                    // nobody is told.
                    web.SetNewRequestCallback(FromScript<>(std::move(fn)));
                })
        .method("SetCancelCallback",
                [](M& web, std::optional<Lua::Function> fn) {
                    // The callback receives the request id. Without one, CancelDownload has no
                    // effect.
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
        // The download's task, for s1_async or to look at; the callback is
        // optional.
        .method("DownloadAssetPack",
                [](M& packs, const std::string& name, std::optional<Lua::Function> end) {
                    // DownloadAssetPack returns its task by value; the shared_ptr lets the script
                    // keep it after this call has returned. Share, further down, does the same for
                    // the tasks of AddressableMgr.
                    return std::make_shared<Orvel::Task<void>>(
                        packs.DownloadAssetPack(name, FromScript<bool>(std::move(end))));
                })
        .method("TabDownloadAssetPack", &M::TabDownloadAssetPack);
}

// Everything here is a static function, so scripts need no instance. Lua names are case-sensitive,
// so the mixed spelling, such as fetchdirectly beside IsAssetPackDownloaded, is part of what
// scripts depend on.
void BindPlayAssetDeliveryUtils(Lua::Env& env) {
    using P = PlayAssetDeliveryUtils;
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

namespace Catalog = Orvel::AddressableAssets;
using SharedHandle = ResMgr::SharedHandle;
using SharedLocation = std::shared_ptr<Catalog::ResourceLocation>;

// Takes over the task and moves it to shared ownership, so a script can hold it for as long as it
// likes.
std::shared_ptr<Orvel::Task<void>> Share(Orvel::Task<void> task) {
    return std::make_shared<Orvel::Task<void>>(std::move(task));
}

// A handle the scripts gave back; nil is refused by the binding itself.
const ResMgr::Handle<>& HandleOf(const SharedHandle& handle) {
    // The reference points into the shared handle and lasts only as long as some SharedHandle
    // holds it. The bound lambdas use it within the call, while their argument keeps it alive.
    return *handle;
}

// Handles and locations are read-only for scripts: their properties have getters alone and no
// constructor is bound, so scripts get them from calls such as the loads of ResMgr.
void BindCatalog(Lua::Env& env) {
    // The strings repeat the enumerators letter for letter, NotExsit included. Scripts find the
    // values by these strings, so a changed spelling breaks them.
    Lua::Enum(env, "Orvel.AddressableAssets.AddressType")
        .value("NotExsit", Catalog::AddressType::NotExsit)
        .value("Local", Catalog::AddressType::Local)
        .value("AssetPack", Catalog::AddressType::AssetPack)
        .value("Web", Catalog::AddressType::Web)
        .value("Inner", Catalog::AddressType::Inner);
    Lua::Enum(env, "Orvel.AddressableAssets.AsyncOperationStatus")
        .value("None", Catalog::AsyncOperationStatus::None)
        .value("Succeeded", Catalog::AsyncOperationStatus::Succeeded)
        .value("Failed", Catalog::AsyncOperationStatus::Failed);
    using Location = Catalog::ResourceLocation;
    // The lambdas' deduced return types drop any reference, so each read hands the binding a value
    // of its own and not a reference into the location.
    Lua::Class<Location>(env, "Orvel.AddressableAssets.ResourceLocation")
        .property("InternalId", [](const Location& l) { return l.InternalId(); })
        .property("PrimaryKey", [](const Location& l) { return l.PrimaryKey(); })
        .property("ResourceType", [](const Location& l) { return l.ResourceType(); });
    using Handle = ResMgr::Handle<>;
    // IsValid is a method and has to be called; the others are read as properties. Each read asks
    // the handle anew, so a script that polls IsDone or Status sees the current state.
    Lua::Class<Handle>(env, "Orvel.AddressableAssets.AsyncOperationHandle")
        .method("IsValid", [](const Handle& h) { return h.IsValid(); })
        .property("Status", [](const Handle& h) { return h.Status(); })
        .property("IsDone", [](const Handle& h) { return h.IsDone(); })
        .property("Result", [](const Handle& h) { return Lua::EngineObject{h.Result()}; })
        .property("OperationException", [](const Handle& h) { return h.OperationExceptionText(); });
    // A list load's Result is every asset, in the catalog's order; an asset
    // destroyed since reads as nil at its place.
    using ListHandle = ResMgr::ListHandle;
    // Result is declared again because the base gives one object and this one a list. Status,
    // IsDone and the rest come from the base.
    Lua::Class<ListHandle>(env, "Orvel.AddressableAssets.AsyncOperationListHandle")
        .base<Handle>()
        .property("Result", [](const ListHandle& h) {
            // Built anew on every read, so a script that loops over the assets should read Result
            // once and keep it.
            std::vector<Lua::EngineObject> assets;
            // Null entries are added too, not skipped: with the second of three assets gone, the
            // third is still third.
            for (Orvel::Object* asset : h.Assets()) assets.push_back({asset});
            return assets;
        });
    // Release takes the handle of a load, ReleaseInstance the instantiated object itself, so a
    // script can give an instance back without having kept its handle.
    Lua::Class<Catalog::Addressables>(env, "Orvel.AddressableAssets.Addressables")
        .staticFunction("Release",
                        [](const SharedHandle& h) { Catalog::Addressables::Release(HandleOf(h)); })
        // False for an object the catalog did not instantiate.
        .staticFunction("ReleaseInstance",
                        [](Orvel::GameObject* instance) {
                            return Catalog::Addressables::ReleaseInstance(instance);
                        })
        // The scripts know one convertor, AddressableMgr; any other reads as nil.
        .staticProperty(
            "AddressConvertor",
            []() -> std::shared_ptr<AddressableMgr> {
                // The catalog deals in plain pointers, so its convertor is compared by address
                // with the singleton. On a match the singleton's own shared_ptr is returned, which
                // gives the script shared ownership instead of a second owner of the same object.
                const auto& mgr = AddressableMgr::Instance();
                return Catalog::Addressables::AddressConvertor() == mgr.get() ? mgr : nullptr;
            },
            [](std::optional<std::shared_ptr<AddressableMgr>> mgr) {
                // Only the plain pointer is passed on, so the catalog gets no share in the
                // ownership. An empty optional removes the convertor.
                Catalog::Addressables::SetAddressConvertor(mgr ? mgr->get() : nullptr);
            });
}

// InitializeAsync and ReInitialzie return tasks by value and go through Share; GetAddress and
// Download need their arguments converted first.
void BindAddressableMgr(Lua::Env& env) {
    using M = AddressableMgr;
    Lua::Class<M>(env, "AddressableMgr")
        .staticProperty("Instance", &M::Instance)
        .method("InitializeAsync", [](M& m) { return Share(m.InitializeAsync()); })
        .method("ReInitialzie", [](M& m) { return Share(m.ReInitialzie()); })
        .method("UnInit", &M::UnInit)
        .method("GetAddress",
                [](M& m, const SharedLocation& location, Catalog::AddressType& addressType,
                   std::string& address, std::string& basePath) {
                    // The manager takes the location itself, not the pointer to it. The three
                    // non-const references are passed straight through, so whatever it writes to
                    // them reaches the binding.
                    m.GetAddress(*location, addressType, address, basePath);
                })
        .method("Download",
                [](M& m, Catalog::AddressType addressType, const std::string& basePath,
                   const std::string& address, std::optional<Lua::Function> callback) {
                    // Without a script function the manager gets an empty callback.
                    m.Download(addressType, basePath, address,
                               FromScript<bool>(std::move(callback)));
                })
        .method("GetLocalPath", &M::GetLocalPath)
        .method("GetRuntimePath", &M::GetRuntimePath)
        .method("GetAssetPackList", &M::GetAssetPackList);
}

void BindResMgr(Lua::Env& env) {
    using R = ResMgr;
    // A named variable, because BindSingleton is given the class object itself and the chain goes
    // on from what it returns.
    Lua::Class<R> bound(env, "ResMgr");
    BindSingleton(bound)
        .method("LoadAssetAsync",
                [](R& r, const std::string& address) { return r.LoadAssetAsync(address); })
        .method("LoadSpriteAssetAsync", &R::LoadSpriteAssetAsync)
        .method("LoadSceneObjectAssetAsync", &R::LoadSceneObjectAssetAsync)
        .method("InstantiateAsync",
                [](R& r, const std::string& address, std::optional<Orvel::Transform*> parent) {
                    // The parent may be left out; the manager then gets a null Transform.
                    return r.InstantiateAsync(address, parent.value_or(nullptr));
                })
        .method("LoadSceneAsync", &R::LoadSceneAsync)
        .method("UnloadSceneAsync",
                [](R& r, const SharedHandle& h) { return r.UnloadSceneAsync(HandleOf(h)); })
        .method("TabLoadCommonAsset", &R::TabLoadCommonAsset)
        .method("ReleaseListHandle",
                [](R& r, const SharedHandle& h) { r.ReleaseListHandle(HandleOf(h)); })
        .staticFunction("ReleaseSceneObjectAsset",
                        [](const SharedHandle& h) { R::ReleaseSceneObjectAsset(HandleOf(h)); })
        .method("AddressableResourceExists", &R::AddressableResourceExists)
        .property("CountOfCSTabAsync", [](const R& r) { return r.CountOfCSTabAsync; });
}

}  // namespace

// Fills one environment with all the bindings above. The request and catalog types are registered
// ahead of the managers that hand them out.
void RegisterAssetsBindings(Lua::Env& env) {
    BindWebRequest(env);
    BindWebAssetMgr(env);
    BindAssetPackMgr(env);
    BindPlayAssetDeliveryUtils(env);
    BindCatalog(env);
    BindAddressableMgr(env);
    BindResMgr(env);
}

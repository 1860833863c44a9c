#pragma once
// The scripts' way to engine assets: loads by address or label, object
// instances, scene loads and unloads, each handed out as an unstarted task
// whose output is the catalog's handle. The handle is the script's to
// release; a load that fails or is cancelled releases its own.
//
//     local tab = Host.ResMgr.Instance:LoadSpriteAssetAsync(path)
//     tab:_OnLuaStart(task)            -- task:onCSReturn(handle) or task:onCSStop()
//
// Host code loads typed assets directly:
//
//     auto handle = Singleton<ResMgr>::Instance()->LoadAssetAsync<Orvel::Sprite>(path);
//
// Single-asset loads take texture paths of the UI and of the inner city's
// buildings and read them from their sprite atlases (ConvertAddress).
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "core/tasks/CSTab.h"
#include "engine/CancellationToken.h"
#include "engine/Task.h"
#include "engine/addressables/Addressables.h"
#include "native/LuaRef.h"

namespace Orvel {
class Transform;
}

class ResMgr : public Singleton<ResMgr> {
public:
    template <class T = void>
    using Handle = Orvel::AddressableAssets::AsyncOperationHandle<T>;
    // What the scripts hold of a handle.
    using SharedHandle = std::shared_ptr<Handle<>>;
    // The handle of a list load as the scripts hold it: released like any
    // handle, its result is every loaded asset in the catalog's order.
    struct ListHandle : Handle<> {
        explicit ListHandle(const Handle<>& handle) : Handle<>(handle) {}
        std::vector<Orvel::Object*> Assets() const {
            return Convert<std::vector<Orvel::Object*>>().Result();
        }
    };

    static constexpr std::string_view addressSplitor = "/.";

    // CountOfCSTabAsync := 0.
    void Init() override;

    // Unstarted tasks whose output is the load's handle.
    std::shared_ptr<CSTab> LoadAssetAsync(const std::string& assetAddress);
    std::shared_ptr<CSTab> LoadSpriteAssetAsync(const std::string& assetAddress);
    std::shared_ptr<CSTab> LoadSceneObjectAssetAsync(const std::string& assetAddress);
    // The address is taken as it is; parent null puts the instance at the
    // root of the active scene. A parent destroyed before the task starts
    // ends it without output.
    std::shared_ptr<CSTab> InstantiateAsync(const std::string& address, Orvel::Transform* parent);
    // Replaces the loaded scenes; the address is taken as it is.
    std::shared_ptr<CSTab> LoadSceneAsync(const std::string& sceneAddr);
    // Unloads the scene of a scene load and releases its handle; no output.
    std::shared_ptr<CSTab> UnloadSceneAsync(const Handle<>& handle);
    // Every asset carrying any of the labels, which are the table's values
    // under integer keys (texts or numbers; anything else throws
    // std::invalid_argument). The output is a ListHandle.
    std::shared_ptr<CSTab> TabLoadCommonAsset(const Lua::Table& labelName);

    void ReleaseListHandle(const Handle<>& handle);
    static void ReleaseSceneObjectAsset(const Handle<>& handle);
    // Whether any locator knows the converted address.
    bool AddressableResourceExists(const std::string& address) const;

    // Task bodies waiting for their catalog operation.
    int32_t CountOfCSTabAsync = 0;

    // Texture paths of the UI and of the inner city's buildings become the
    // address of their sprite in an atlas; every other address stays.
    static std::string ConvertAddress(std::string_view strAddress);

    // The catalog's typed load of the converted address; the handle is the
    // caller's.
    template <class T>
    Handle<T> LoadAssetAsync(const std::string& address) {
        return Orvel::AddressableAssets::Addressables::LoadAssetAsync<T>(ConvertAddress(address));
    }
    // The typed load as a task.
    template <class T>
    std::shared_ptr<CSTab> LoadAssetAsync_Type(const std::string& assetAddress) {
        return CountedTask([address = assetAddress] {
            return Handle<>(Singleton<ResMgr>::Instance()->LoadAssetAsync<T>(address));
        });
    }
    template <class T>
    void UnloadAssetAsync(const Handle<T>& handle) {
        Orvel::AddressableAssets::Addressables::Release(handle);
    }

    // Blocks until the catalog has the asset; nullptr (and the reason in the
    // error log) when the load failed, at once when a bundle would first
    // have to be downloaded. Only the asset is handed back: it is released
    // through the catalog by object.
    template <class T>
    T* loadAsset(const std::string& address) {
        const Handle<T> handle = LoadAssetAsync<T>(address);
        T* asset = handle.WaitForCompletion();
        if (!asset) ReportFailedLoad(address, handle);
        ReleaseUnlessSucceeded(handle);
        return asset;
    }
    template <class T>
    T* loadAsset(const std::string& varBundle, const std::string& varAstName) {
        return loadAsset<T>(varBundle + "/" + varAstName);
    }
    // The asset once loaded; nullptr when the load failed.
    template <class T>
    Orvel::Task<T*> loadAssetAsyncTask(std::string address) {
        const Handle<T> handle = LoadAssetAsync<T>(address);
        T* asset = co_await handle;
        ReleaseUnlessSucceeded(handle);
        co_return asset;
    }
    // callback gets the handle once the load has ended (at once when it has
    // already); the handle is the callback's owner's.
    template <class T>
    void loadAssetAsyncTask(const std::string& address, std::function<void(Handle<T>)> callback) {
        LoadAssetAsync<T>(address).Completed(std::move(callback));
    }

private:
    using Start = std::function<Handle<>()>;
    // What a task hands out, and how it undoes a failed or cancelled load.
    enum class Kind { Asset, List, Scene };

    // A task whose body counts itself while the operation begun by start
    // runs, and hands out its handle, or undoes it on failure or cancellation.
    std::shared_ptr<CSTab> CountedTask(Start start, Kind kind = Kind::Asset);
    static Orvel::Task<void> CountedBody(std::shared_ptr<ResMgr> maker, std::shared_ptr<CSTab> task,
                                         Start start, Kind kind, Orvel::CancellationToken token);
    static Orvel::Task<void> UnloadBody(std::shared_ptr<ResMgr> maker, Handle<> handle);
    std::shared_ptr<ResMgr> Self();
    // Nobody keeps a failed load's handle here: released at once, it cannot
    // stand in for later loads of the same address.
    static void ReleaseUnlessSucceeded(const Handle<>& handle);
    // A synchronous caller has nothing else to learn the reason from.
    static void ReportFailedLoad(const std::string& address, const Handle<>& handle);
};

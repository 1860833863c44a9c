/*
 * Turns texture paths into atlas addresses and wraps catalog operations as tasks. Most tasks come
 * from CountedTask: it stores a start function, which CountedBody runs once the task starts,
 * awaiting the handle and then either handing it out or undoing the load. Scene unloads have a
 * body of their own because they output nothing. Both bodies raise CountOfCSTabAsync before their
 * operation begins and lower it when the wait ends.
 */
#include "files/assets/ResMgr.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <lua.hpp>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"

namespace {

using Orvel::AddressableAssets::Addressables;
using Orvel::AddressableAssets::AsyncOperationStatus;

constexpr std::string_view kUiTextures = "Assets/Arts/UI/Textures/";
constexpr std::string_view kUiAtlases = "Assets/Arts/UI/SpriteAtlas/";
constexpr std::string_view kBuildingTextures = "Assets/Arts/Maps/InnerCity/Textures/buildings";
constexpr std::string_view kBuildingAtlas =
    "Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas";

// The last separator in text[0, end). The UI folder's own name holds four,
// so every search of a UI address finds one.
std::size_t LastSeparatorBefore(std::string_view text, std::size_t end) {
    // Slash and dot both count as separators. The character at end is left out, so passing the
    // previous result steps back to the separator before it.
    return text.substr(0, end).find_last_of(ResMgr::addressSplitor);
}

std::string_view FileNameWithoutExtension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    // The folders are cut first so that a dot in one of them cannot match. Without a dot, rfind
    // gives npos and the whole name is kept.
    return path.substr(0, path.rfind('.'));
}

// ".../<atlas>/<sprite>.<ext>": the atlas is named after the texture's folder.
std::string UiAtlasAddress(std::string_view address) {
    // For "Assets/Arts/UI/Textures/Common/btn.png", p1 is the dot, p2 the slash before "btn" and
    // p3 the slash before "Common". The result is
    // "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn]".
    const std::size_t p1 = LastSeparatorBefore(address, address.size());
    const std::size_t p2 = LastSeparatorBefore(address, p1);
    const std::size_t p3 = LastSeparatorBefore(address, p2);
    const std::string_view atlas = address.substr(p3 + 1, p2 - p3 - 1);
    const std::string_view sprite = address.substr(p2 + 1, p1 - p2 - 1);
    std::string converted;
    // 14 is the 13 characters of ".spriteatlas[" plus the closing bracket.
    converted.reserve(kUiAtlases.size() + atlas.size() + sprite.size() + 14);
    converted.append(kUiAtlases).append(atlas).append(".spriteatlas[").append(sprite).append("]");
    return converted;
}

// Every building texture is packed into the one building atlas.
std::string BuildingAtlasAddress(std::string_view address) {
    // A path ending in "Textures/buildings/house.png" becomes the building atlas address followed
    // by "[house]"; folders below "buildings" play no part.
    const std::string_view sprite = FileNameWithoutExtension(address);
    std::string converted;
    converted.reserve(kBuildingAtlas.size() + sprite.size() + 2);
    converted.append(kBuildingAtlas).append("[").append(sprite).append("]");
    return converted;
}

bool IsIntegerKey(const Lua::Value& key) {
    if (key.Type() != LUA_TNUMBER) return false;
    // Lua stores integral float keys as integers; a float key left is one
    // with a fraction, or one too large for an integer.
    const double number = key.As<double>();
    // The bound lies just under 2^63, about 9.22e18, and also rejects infinity, which equals its
    // own truncation. A key of 3 passes, 3.5 does not.
    return std::trunc(number) == number && std::abs(number) < 9.2e18;
}

std::vector<std::string> LabelsOf(const Lua::Table& table) {
    std::vector<std::string> labels;
    table.ForEach([&labels](const Lua::Value& key, const Lua::Value& value) {
        // Other keys are skipped before their value is looked at, so a named field of any type
        // does not throw.
        if (!IsIntegerKey(key)) return;
        if (value.Type() != LUA_TSTRING && value.Type() != LUA_TNUMBER)
            throw std::invalid_argument(std::string("a label must be a text, not a ") +
                                        value.TypeName());
        labels.push_back(value.As<std::string>());
    });
    return labels;
}

}  // namespace

void ResMgr::Init() {
    Singleton::Init();
    CountOfCSTabAsync = 0;
}

std::string ResMgr::ConvertAddress(std::string_view strAddress) {
    // The folder may stand anywhere in the address. A converted address contains neither texture
    // folder, so converting it again changes nothing.
    if (strAddress.find(kUiTextures) != std::string_view::npos) return UiAtlasAddress(strAddress);
    if (strAddress.find(kBuildingTextures) != std::string_view::npos)
        return BuildingAtlasAddress(strAddress);
    return std::string(strAddress);
}

std::shared_ptr<CSTab> ResMgr::LoadAssetAsync(const std::string& assetAddress) {
    return LoadAssetAsync_Type<Orvel::Object>(assetAddress);
}

std::shared_ptr<CSTab> ResMgr::LoadSpriteAssetAsync(const std::string& assetAddress) {
    return LoadAssetAsync_Type<Orvel::Sprite>(assetAddress);
}

std::shared_ptr<CSTab> ResMgr::LoadSceneObjectAssetAsync(const std::string& assetAddress) {
    return LoadAssetAsync_Type<Orvel::GameObject>(assetAddress);
}

std::shared_ptr<CSTab> ResMgr::InstantiateAsync(const std::string& address,
                                                Orvel::Transform* parent) {
    // The task may start long after this call, so the parent is held by a Ref. A destroyed parent
    // and an absent one both read as null there; hasParent tells them apart.
    return CountedTask(
        [address, parent = Orvel::Ref<Orvel::Transform>(parent), hasParent = parent != nullptr] {
            // Without this the instance would land at the scene's root.
            if (hasParent && parent.IsNull()) return Handle<>();
            return Handle<>(Addressables::InstantiateAsync(address, parent.Get(), false, true));
        });
}

std::shared_ptr<CSTab> ResMgr::LoadSceneAsync(const std::string& sceneAddr) {
    return CountedTask(
        [sceneAddr] {
            return Handle<>(Addressables::LoadSceneAsync(
                sceneAddr, Orvel::AddressableAssets::LoadSceneMode::Single, true, 100));
        },
        Kind::Scene);
}

std::shared_ptr<CSTab> ResMgr::UnloadSceneAsync(const Handle<>& handle) {
    auto tab = std::make_shared<CSTab>();
    // The closure holds the manager and its own copy of the handle, so both are there whenever the
    // task is started.
    tab->s1_async = [maker = Self(), handle](CSTab&, Orvel::CancellationToken) {
        return UnloadBody(maker, handle);
    };
    return tab;
}

std::shared_ptr<CSTab> ResMgr::TabLoadCommonAsset(const Lua::Table& labelName) {
    // The labels are read while the task is being made: a bad one throws to the caller at once,
    // and later changes to the table have no effect.
    return CountedTask(
        [labels = LabelsOf(labelName)] {
            return Handle<>(Addressables::LoadAssetsAsync<Orvel::Object>(
                labels, [](Orvel::Object*) {}, Orvel::AddressableAssets::MergeMode::Union, true));
        },
        Kind::List);
}

void ResMgr::ReleaseListHandle(const Handle<>& handle) {
    Addressables::Release(handle);
}

void ResMgr::ReleaseSceneObjectAsset(const Handle<>& handle) {
    Addressables::Release(handle);
}

bool ResMgr::AddressableResourceExists(const std::string& address) const {
    return !Addressables::ResourceTypesForKey(ConvertAddress(address)).empty();
}

std::shared_ptr<CSTab> ResMgr::CountedTask(Start start, Kind kind) {
    auto tab = std::make_shared<CSTab>();
    tab->s1_async = [maker = Self(), start = std::move(start), kind](
                        CSTab& task, Orvel::CancellationToken token) {
        // The coroutine gets shared ownership of the task and its own copy of start, so both last
        // through the wait.
        return CountedBody(maker, task.shared_from_this(), start, kind, std::move(token));
    };
    return tab;
}

Orvel::Task<void> ResMgr::CountedBody(std::shared_ptr<ResMgr> maker, std::shared_ptr<CSTab> task,
                                      Start start, Kind kind, Orvel::CancellationToken token) {
    ++maker->CountOfCSTabAsync;
    const Handle<> handle = start();
    co_await handle;
    // Lowered before any undoing, so the unload of a cancelled scene load is not counted.
    --maker->CountOfCSTabAsync;
    // Cancellation does not cut the wait short. It is looked at only here, so a load cancelled
    // midway runs to its end and is then undone.
    if (handle.Status() == AsyncOperationStatus::Succeeded && !token.IsCancellationRequested()) {
        if (kind == Kind::List)
            task->output(std::make_shared<ListHandle>(handle));
        else
            task->output(std::make_shared<Handle<>>(handle));
        co_return;
    }
    // The empty handle InstantiateAsync's start returns for a destroyed parent ends here, with
    // nothing to release.
    if (!handle.IsValid()) co_return;
    if (kind != Kind::Scene) {
        Addressables::Release(handle);
        co_return;
    }
    // A cancelled load may still have succeeded and put its scene in place, so releasing the
    // handle alone would not be enough.
    const auto unload = Addressables::UnloadSceneAsync(handle, true);
    co_await unload;
    ReleaseUnlessSucceeded(unload);
}

Orvel::Task<void> ResMgr::UnloadBody(std::shared_ptr<ResMgr> maker, Handle<> handle) {
    ++maker->CountOfCSTabAsync;
    const auto unload = Addressables::UnloadSceneAsync(handle, true);
    co_await unload;
    --maker->CountOfCSTabAsync;
    // An unload the catalog refused (a handle already released, or not of a
    // scene load) is not released by the catalog itself.
    ReleaseUnlessSucceeded(unload);
}

std::shared_ptr<ResMgr> ResMgr::Self() {
    // The inherited shared_from_this is not typed as ResMgr, hence the cast. Tasks keep this
    // pointer so that the counter outlives their waits.
    return std::static_pointer_cast<ResMgr>(shared_from_this());
}

void ResMgr::ReleaseUnlessSucceeded(const Handle<>& handle) {
    // Validity is asked first, so a handle that is no longer valid is neither queried nor released
    // again.
    if (handle.IsValid() && handle.Status() != AsyncOperationStatus::Succeeded)
        Addressables::Release(handle);
}

void ResMgr::ReportFailedLoad(const std::string& address, const Handle<>& handle) {
    // Still running after the wait: a bundle of it has to come from a download.
    const std::string reason =
        handle.IsDone() ? handle.OperationExceptionText()
                        : "a bundle of it must be downloaded first, which cannot complete "
                          "synchronously";
    // With no reason text the message ends at "failed", without a dangling colon.
    Orvel::Debug::LogError("ResMgr.loadAsset('" + address + "') failed" +
                           (reason.empty() ? std::string() : ": " + reason));
}

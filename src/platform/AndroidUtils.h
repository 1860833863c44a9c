#pragma once
// Stand-ins for the application's own platform-side plugin classes in
// "com.orvel.androidplugin", reached through AndroidJavaClass:
//   AndroidUtils        "assetManager", "IsFileExists", "GetFreeDiskSpace",
//                       "startFaceBook", "startReviewFlow",
//                       "ClearAllNotifications"
//   NativeAndroidUtils  "SetAssetManager"
// Their answers come from the engine's folders (the package folder is the
// engine's alone); tests can override the data folder and the free space.
// Safe from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AndroidJavaClass.h"

namespace Platform {

// The package's asset manager as the platform hands it out: a reader of the
// package folder.
class AssetManager : public AndroidJavaObject {
public:
    explicit AssetManager(std::string packageFolder) : packageFolder_(std::move(packageFolder)) {}
    const std::string& PackageFolder() const { return packageFolder_; }

private:
    std::string packageFolder_;
};

class AndroidUtils {
public:
    static constexpr const char* kClassName = "com.orvel.androidplugin.AndroidUtils";

    AndroidUtils() = delete;

    // An asset manager over the package folder.
    static std::shared_ptr<AssetManager> assetManager();
    // Whether the package holds the file of this name, relative to the package
    // folder. A name that is empty, absolute, or leaves the folder (a ".."
    // segment, a backslash) is not in the package.
    static bool IsFileExists(const std::string& name);
    // Free bytes where the application keeps its data; JavaException when the
    // folder cannot be asked about.
    static int64_t GetFreeDiskSpace();
    // Opens the game's social page; the stand-in records the url.
    static bool startFaceBook(const std::string& url);
    // Starts the store's review flow; the stand-in counts the starts.
    static void startReviewFlow();
    // Clears the notifications shown; the stand-in counts the calls.
    static void ClearAllNotifications();

    // Overrides; std::nullopt goes back to the default (the engine's
    // persistent-data folder, the measured free space).
    static void SetDataFolder(std::optional<std::string> folder);
    static void SetFreeDiskSpace(std::optional<int64_t> bytes);

    static std::vector<std::string> OpenedFaceBookPages();
    static int32_t ReviewFlowsStarted();
    static int32_t NotificationClears();
    // Every override and record back to its start.
    static void ResetForTests();

    static AndroidJavaClass::Methods Methods();
};

class NativeAndroidUtils {
public:
    static constexpr const char* kClassName = "com.orvel.androidplugin.NativeAndroidUtils";
    using AssetManagerHook = std::function<void(const AssetManager&)>;

    NativeAndroidUtils() = delete;

    // Makes the package readable to the native reader: hands the manager to
    // the hook the host installed (without one, nothing happens).
    // JavaException when no manager is given.
    static void SetAssetManager(const std::shared_ptr<AssetManager>& manager);
    // The platform side cannot reach the native library by itself; the host
    // tells it how.
    static void SetAssetManagerHook(AssetManagerHook hook);

    static AndroidJavaClass::Methods Methods();
};

// The plugin classes above under their full names, for the class registry.
std::vector<std::pair<std::string, AndroidJavaClass::Methods>> ApplicationPluginClasses();

}  // namespace Platform

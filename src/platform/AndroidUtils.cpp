/*
 * Answers the plugin classes' static methods from the engine's folders and from one mutex-guarded
 * settings object that holds overrides, call records and the asset manager hook. Calls by name
 * enter through the tables built by the two Methods functions, which check and unpack the
 * arguments before they forward to the typed functions; C++ code can call those directly.
 * ApplicationPluginClasses gathers the tables for the class registry.
 */
#include "platform/AndroidUtils.h"
#include "platform/PlayAssetDeliveryUtils.h"

#include <filesystem>
#include <mutex>
#include <string_view>

#include "engine/Application.h"
#include "platform/DiskSpace.h"

namespace Platform {

namespace {

struct Settings {
    // Guards all the fields below. It is not recursive, so a function holding it must not call
    // another one here that takes it.
    std::mutex mutex;
    std::optional<std::string> dataFolder;
    // When set, this is returned as it stands and no folder is measured.
    std::optional<int64_t> freeDiskSpace;
    std::vector<std::string> faceBookPages;
    int32_t reviewFlows = 0;
    int32_t notificationClears = 0;
    NativeAndroidUtils::AssetManagerHook assetManagerHook;
};

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// The engine holds the one package folder; the platform only reads it.
std::string PackageFolder() {
    return Orvel::Application::streamingAssetsPath();
}

// Names come from scripts: only plain relative names below the folder count.
bool IsPackageName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // Where '/' is the only separator, a backslash is an ordinary character and "a\..\b" would be
    // a single part, hiding its ".." from the loop below. A NUL would cut the name short once it
    // reaches the system as a C string.
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    // Compares whole parts: "a..b" passes, while "a/../b" is refused although it would stay inside
    // the folder.
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return false;
    return true;
}

}  // namespace

std::shared_ptr<AssetManager> AndroidUtils::assetManager() {
    // Each call makes a new manager, which keeps the package folder as it was at that moment.
    return std::make_shared<AssetManager>(PackageFolder());
}

bool AndroidUtils::IsFileExists(const std::string& name) {
    if (!IsPackageName(name)) return false;
    // With an error code, a failed lookup gives false instead of throwing. A directory gives false
    // as well.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(PackageFolder()) / name, error);
}

int64_t AndroidUtils::GetFreeDiskSpace() {
    // The folder is copied out under the lock and measured after its release, so a slow file
    // system does not hold up the other functions.
    std::string folder;
    {
        Settings& s = TheSettings();
        std::lock_guard lock(s.mutex);
        if (s.freeDiskSpace) return *s.freeDiskSpace;
        folder = s.dataFolder ? *s.dataFolder : Orvel::Application::persistentDataPath();
    }
    if (auto bytes = FreeDiskBytes(folder)) return *bytes;
    throw JavaException("java.lang.IllegalArgumentException: Invalid path: " + folder);
}

bool AndroidUtils::startFaceBook(const std::string& url) {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.faceBookPages.push_back(url);
    return true;
}

void AndroidUtils::startReviewFlow() {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    ++s.reviewFlows;
}

void AndroidUtils::ClearAllNotifications() {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    ++s.notificationClears;
}

void AndroidUtils::SetDataFolder(std::optional<std::string> folder) {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.dataFolder = std::move(folder);
}

void AndroidUtils::SetFreeDiskSpace(std::optional<int64_t> bytes) {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.freeDiskSpace = bytes;
}

std::vector<std::string> AndroidUtils::OpenedFaceBookPages() {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    // The copy is made before the lock is released, so the caller's list does not change with
    // later calls.
    return s.faceBookPages;
}

int32_t AndroidUtils::ReviewFlowsStarted() {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.reviewFlows;
}

int32_t AndroidUtils::NotificationClears() {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.notificationClears;
}

void AndroidUtils::ResetForTests() {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.dataFolder.reset();
    s.freeDiskSpace.reset();
    s.faceBookPages.clear();
    s.reviewFlows = 0;
    s.notificationClears = 0;
    // The hook goes too, so a host or test that needs it must install it again after a reset.
    s.assetManagerHook = nullptr;
}

// Each entry adapts a typed function to the JavaValue form. Argument types must match exactly, and
// a wrong count or type throws before the function runs. Results keep their type as well:
// GetFreeDiskSpace yields an int64_t, so CallStatic<int32_t> on it would throw.
AndroidJavaClass::Methods AndroidUtils::Methods() {
    return {
        {"assetManager",
         [](std::span<const JavaValue> args) -> JavaValue {
             // With no types listed, this only checks that no arguments were passed.
             JavaArguments<>(args, "assetManager");
             return JavaObjectRef(assetManager());
         }},
        {"IsFileExists",
         [](std::span<const JavaValue> args) -> JavaValue {
             auto [name] = JavaArguments<std::string>(args, "IsFileExists");
             return IsFileExists(name);
         }},
        {"GetFreeDiskSpace",
         [](std::span<const JavaValue> args) -> JavaValue {
             JavaArguments<>(args, "GetFreeDiskSpace");
             return GetFreeDiskSpace();
         }},
        {"startFaceBook",
         [](std::span<const JavaValue> args) -> JavaValue {
             auto [url] = JavaArguments<std::string>(args, "startFaceBook");
             return startFaceBook(url);
         }},
        {"startReviewFlow",
         [](std::span<const JavaValue> args) -> JavaValue {
             JavaArguments<>(args, "startReviewFlow");
             startReviewFlow();
             // An empty JavaValue holds std::monostate, which is reported as "void".
             return {};
         }},
        {"ClearAllNotifications",
         [](std::span<const JavaValue> args) -> JavaValue {
             JavaArguments<>(args, "ClearAllNotifications");
             ClearAllNotifications();
             return {};
         }},
    };
}

void NativeAndroidUtils::SetAssetManager(const std::shared_ptr<AssetManager>& manager) {
    if (!manager)
        throw JavaException("java.lang.NullPointerException: SetAssetManager: no asset manager");
    // The hook is copied under the lock and called without it, so it may call back into these
    // classes without deadlock. A hook replaced in the meantime can still receive this one call.
    AssetManagerHook hook;
    {
        Settings& s = TheSettings();
        std::lock_guard lock(s.mutex);
        hook = s.assetManagerHook;
    }
    if (hook) hook(*manager);
}

void NativeAndroidUtils::SetAssetManagerHook(AssetManagerHook hook) {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.assetManagerHook = std::move(hook);
}

AndroidJavaClass::Methods NativeAndroidUtils::Methods() {
    return {
        {"SetAssetManager",
         [](std::span<const JavaValue> args) -> JavaValue {
             // The object is cast back to AssetManager, and one of another class throws. A null
             // reference comes through as a null pointer, which SetAssetManager rejects.
             auto [manager] = JavaArguments<std::shared_ptr<AssetManager>>(args, "SetAssetManager");
             SetAssetManager(manager);
             return {};
         }},
    };
}

// The registry's constructor calls this, so nothing in here may register a class or make an
// AndroidJavaClass handle: that would re-enter the registry while it is still being initialized.
std::vector<std::pair<std::string, AndroidJavaClass::Methods>> ApplicationPluginClasses() {
    std::vector<std::pair<std::string, AndroidJavaClass::Methods>> classes;
    classes.emplace_back(AndroidUtils::kClassName, AndroidUtils::Methods());
    classes.emplace_back(NativeAndroidUtils::kClassName, NativeAndroidUtils::Methods());
    classes.emplace_back(PlayAssetDeliveryUtils::kClassName, PlayAssetDeliveryUtils::Methods());
    return classes;
}

}  // namespace Platform

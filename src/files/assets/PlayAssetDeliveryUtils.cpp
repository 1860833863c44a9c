#include "files/assets/PlayAssetDeliveryUtils.h"

#include <utility>

#include "core/tasks/CSTab.h"
#include "engine/Debug.h"
#include "platform/AndroidJavaClass.h"

namespace {

constexpr float kStatePollInterval = 0.5f;

// Made at the first call that finds the class; a call before the platform
// knows it fails and the next one tries again.
const Platform::AndroidJavaClass& Bridge() {
    static const Platform::AndroidJavaClass playAssetDeliveryUtils(
        "com.orvel.androidplugin.PlayAssetDeliveryUtils");
    return playAssetDeliveryUtils;
}

}  // namespace

void PlayAssetDeliveryUtils::registerListener() {
    Bridge().CallStatic("registerListener");
}

void PlayAssetDeliveryUtils::unregisterListener() {
    Bridge().CallStatic("unregisterListener");
}

void PlayAssetDeliveryUtils::fetch(const std::string& assetPackName) {
    Bridge().CallStatic("fetch", assetPackName);
}

void PlayAssetDeliveryUtils::fetchdirectly(const std::string& assetPackName) {
    Bridge().CallStatic("fetchdirectly", assetPackName);
}

void PlayAssetDeliveryUtils::cancel(const std::string& assetPackName) {
    Bridge().CallStatic("cancel", assetPackName);
}

void PlayAssetDeliveryUtils::remove(const std::string& assetPackName) {
    Bridge().CallStatic("remove", assetPackName);
}

void PlayAssetDeliveryUtils::getPackStates(const std::string& assetPackName, int32_t id) {
    Bridge().CallStatic("getPackStates", assetPackName, id);
}

std::string PlayAssetDeliveryUtils::getAbsoluteAssetPath(const std::string& assetPackName,
                                                         const std::string& assetPath) {
    return Bridge().CallStatic<std::string>("getAbsoluteAssetPath", assetPackName, assetPath);
}

std::string PlayAssetDeliveryUtils::getPackLocation(const std::string& assetPackName) {
    std::string location = Bridge().CallStatic<std::string>("getPackLocation", assetPackName);
    Orvel::Debug::LogError("getPackLocation");
    Orvel::Debug::LogError(location);
    return location;
}

void PlayAssetDeliveryUtils::showCellularDataConfirmation() {
    Bridge().CallStatic("showCellularDataConfirmation");
}

bool PlayAssetDeliveryUtils::IsAssetPackDownloaded(const std::string& assetPackName) {
    return Bridge().CallStatic<bool>("isAssetPackDownloaded", assetPackName);
}

std::string PlayAssetDeliveryUtils::GetPackStatesRequestResult(int32_t id) {
    return Bridge().CallStatic<std::string>("getPackStatesRequestResult", id);
}

std::shared_ptr<CSTab> PlayAssetDeliveryUtils::TabGetPackStatesAsync(
    const std::string& assetPackName) {
    // Wraps instead of overflowing after 2^31 queries.
    requestId = static_cast<int32_t>(static_cast<uint32_t>(requestId) + 1u);
    const int32_t id = requestId;
    auto tab = std::make_shared<CSTab>();
    tab->s1 = [assetPackName, id](CSTab&) { getPackStates(assetPackName, id); };
    tab->s1_updateInterval = kStatePollInterval;
    tab->s1_update = [id](CSTab& task, float) {
        std::string answer = GetPackStatesRequestResult(id);
        if (answer.empty()) return;
        task.output(std::move(answer));
        task.stop();
    };
    return tab;
}

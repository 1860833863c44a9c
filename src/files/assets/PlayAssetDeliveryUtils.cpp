/*
 * Passes calls on to the platform-side class and turns its two-step state query, a start and a
 * later pick-up by id, into one polled task. Each such task gets its own id from the shared
 * counter when it is made, but sends its query only when it starts.
 */
#include "files/assets/PlayAssetDeliveryUtils.h"

#include <utility>

#include "core/tasks/CSTab.h"
#include "engine/Debug.h"

namespace {

constexpr float kStatePollInterval = 0.5f;

}  // namespace

std::string PlayAssetDeliveryUtils::getPackLocation(const std::string& assetPackName) {
    std::string location = PlatformSide::getPackLocation(assetPackName);
    Orvel::Debug::LogError("getPackLocation");
    Orvel::Debug::LogError(location);
    return location;
}

bool PlayAssetDeliveryUtils::IsAssetPackDownloaded(const std::string& assetPackName) {
    return isAssetPackDownloaded(assetPackName);
}

std::string PlayAssetDeliveryUtils::GetPackStatesRequestResult(int32_t id) {
    return getPackStatesRequestResult(id);
}

std::shared_ptr<CSTab> PlayAssetDeliveryUtils::TabGetPackStatesAsync(
    const std::string& assetPackName) {
    // Wraps instead of overflowing after 2^31 queries.
    requestId = static_cast<int32_t>(static_cast<uint32_t>(requestId) + 1u);
    // The closures keep this copy, as requestId moves on with the next query. After 2147483647 the
    // next id is -2147483648.
    const int32_t id = requestId;
    auto tab = std::make_shared<CSTab>();
    tab->s1 = [assetPackName, id](CSTab&) { getPackStates(assetPackName, id); };
    tab->s1_updateInterval = kStatePollInterval;
    tab->s1_update = [id](CSTab& task, float) {
        std::string answer = GetPackStatesRequestResult(id);
        // An empty text means not ready, so the task stays alive for the next poll.
        if (answer.empty()) return;
        task.output(std::move(answer));
        task.stop();
    };
    return tab;
}

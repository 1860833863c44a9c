/*
 * Forwards presence and location questions to PlayAssetDeliveryUtils and builds the download from
 * them as a coroutine: ask, request delivery if the pack is absent, then sleep and ask again until
 * it is there. TabDownloadAssetPack wraps that coroutine in a task, whose output and stop come
 * from the download's end callback.
 */
#include "files/assets/AssetPackMgr.h"

#include <exception>
#include <utility>

#include "core/tasks/CSTab.h"
#include "engine/Debug.h"
#include "files/assets/PlayAssetDeliveryUtils.h"

namespace {

constexpr float kPollSeconds = 1.0f;

}  // namespace

const std::shared_ptr<AssetPackMgr>& AssetPackMgr::Instance() {
    static const std::shared_ptr<AssetPackMgr> instance = std::make_shared<AssetPackMgr>();
    return instance;
}

bool AssetPackMgr::IsAssetPackDownloaded(const std::string& assetPackName) const {
    return PlayAssetDeliveryUtils::IsAssetPackDownloaded(assetPackName);
}

std::string AssetPackMgr::GetAssetPackPath(const std::string& assetPackName) const {
    return PlayAssetDeliveryUtils::getPackLocation(assetPackName);
}

// The name is taken by value because the coroutine needs it after each wait, when a caller's
// string may be gone.
Orvel::Task<void> AssetPackMgr::DownloadAssetPack(std::string assetPackName,
                                                  EndCallback endCallback) {
    try {
        if (!IsAssetPackDownloaded(assetPackName)) {
            PlayAssetDeliveryUtils::fetchdirectly(assetPackName);
            // The wait comes before the check, so a requested pack is first looked for again one
            // interval after the request.
            do {
                co_await Orvel::Delay(kPollSeconds);
            } while (!IsAssetPackDownloaded(assetPackName));
        }
        if (endCallback) endCallback(true);
    } catch (const std::exception& e) {
        Orvel::Debug::LogError("AssetPackMgr.DownloadAssetPack(" + assetPackName +
                               ") failed: " + e.what());
        throw;
    }
}

std::shared_ptr<CSTab> AssetPackMgr::TabDownloadAssetPack(const std::string& assetPackName) {
    auto tab = std::make_shared<CSTab>();
    tab->s1_event = true;
    tab->s1 = [this, assetPackName](CSTab& task) {
        // The download holds the task until the pack is there, as a timer
        // would; the task does not hold the download.
        auto end = [self = task.shared_from_this()](bool ok) {
            self->output(ok);
            self->stop();
        };
        // Not awaited: s1 returns while the download goes on polling.
        DownloadAssetPack(assetPackName, std::move(end));
    };
    return tab;
}

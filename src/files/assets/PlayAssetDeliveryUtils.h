#pragma once
// The scripts' and the host's face of the platform's asset-pack delivery, the
// platform-side class "com.orvel.androidplugin.PlayAssetDeliveryUtils": each
// operation is that class's method of the same name, whose failures (a
// platform exception) throw Platform::JavaException. Two names keep the host's
// spelling (IsAssetPackDownloaded, GetPackStatesRequestResult), getPackLocation
// logs its answer, and TabGetPackStatesAsync polls a state query as a task.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PlayAssetDeliveryUtils.h"

class CSTab;

class PlayAssetDeliveryUtils : private Platform::PlayAssetDeliveryUtils {
    using PlatformSide = Platform::PlayAssetDeliveryUtils;

public:
    PlayAssetDeliveryUtils() = delete;

    using PlatformSide::cancel;
    using PlatformSide::fetch;
    // Starts the delivery of a pack without asking the player anything.
    using PlatformSide::fetchdirectly;
    using PlatformSide::getAbsoluteAssetPath;
    // Starts a state query whose answer GetPackStatesRequestResult gives later.
    using PlatformSide::getPackStates;
    using PlatformSide::registerListener;
    using PlatformSide::remove;
    using PlatformSide::showCellularDataConfirmation;
    using PlatformSide::unregisterListener;

    // The pack's folder on the device. Writes "getPackLocation" and then the
    // answer to the engine's error log.
    static std::string getPackLocation(const std::string& assetPackName);
    static bool IsAssetPackDownloaded(const std::string& assetPackName);
    // The query's answer; "" while it is not ready.
    static std::string GetPackStatesRequestResult(int32_t requestId);

    // A task that asks for the pack's states under a new request id and polls
    // every 0.5 s until the answer is there; output: the answer text.
    static std::shared_ptr<CSTab> TabGetPackStatesAsync(const std::string& assetPackName);

private:
    // The last state-query id handed out, shared by all queries of the process.
    static inline int32_t requestId = 0;
};

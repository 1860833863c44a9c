#pragma once
// The host's bridge to the platform's asset-pack delivery: every operation is
// one static call of the platform-side class
// "com.orvel.androidplugin.PlayAssetDeliveryUtils" by method name. A failing
// platform call (unknown method, platform exception) throws
// Platform::JavaException. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

class CSTab;

class PlayAssetDeliveryUtils {
public:
    PlayAssetDeliveryUtils() = delete;

    static void registerListener();
    static void unregisterListener();
    static void fetch(const std::string& assetPackName);
    // Starts the delivery of a pack without asking the player anything.
    static void fetchdirectly(const std::string& assetPackName);
    static void cancel(const std::string& assetPackName);
    static void remove(const std::string& assetPackName);
    // Starts a state query whose answer GetPackStatesRequestResult gives later.
    static void getPackStates(const std::string& assetPackName, int32_t requestId);
    static std::string getAbsoluteAssetPath(const std::string& assetPackName,
                                            const std::string& assetPath);
    // The pack's folder on the device. Writes "getPackLocation" and then the
    // answer to the engine's error log.
    static std::string getPackLocation(const std::string& assetPackName);
    static void showCellularDataConfirmation();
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

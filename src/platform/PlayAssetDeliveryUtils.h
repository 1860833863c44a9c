#pragma once
// Stand-in for the application's platform-side asset-pack delivery class
// "com.orvel.androidplugin.PlayAssetDeliveryUtils": its methods are called as
// they are, or by name through AndroidJavaClass (Methods()). It plays the
// store: packs it offers, each with the folder it lands in and how long its
// delivery takes; deliveries that arrive later or fail; state queries
// answered a few frames after they were asked. Tests and the demo set all of
// it.
//
// Deliveries and query answers advance with the engine's frames and unscaled
// time: the store downloads whatever the game's time scale. They are read off
// the engine's clock whenever a method is called. The platform methods belong
// to the main thread, as on the device: debug builds stop the process when one
// is called from another thread. The settings are safe from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/AndroidJavaClass.h"

namespace Platform {

// How a fetch of a pack goes: it ends once both `frames` frames and `seconds`
// of unscaled time have passed since the fetch; then the pack is on the
// device, or, with an error code, the delivery failed.
struct AssetPackDelivery {
    int32_t frames = 1;
    float seconds = 0;
    std::optional<int32_t> errorCode;
};

class PlayAssetDeliveryUtils {
public:
    static constexpr const char* kClassName = "com.orvel.androidplugin.PlayAssetDeliveryUtils";
    // The store's error code for a pack it does not offer.
    static constexpr int32_t kPackUnavailable = -2;

    enum class PackStatus : int32_t {
        Unknown = 0,  // not offered by the store
        Downloading = 2,
        Completed = 4,
        Failed = 5,
        Canceled = 6,
        NotInstalled = 8,
    };

    using Delivery = AssetPackDelivery;

    // One call of a platform method, its arguments as text.
    struct Call {
        std::string method;
        std::vector<std::string> args;
        bool operator==(const Call&) const = default;
    };

    PlayAssetDeliveryUtils() = delete;

    // The platform methods.
    static void registerListener();
    static void unregisterListener();
    static void fetch(const std::string& assetPackName);
    static void fetchdirectly(const std::string& assetPackName);
    static void cancel(const std::string& assetPackName);
    static void remove(const std::string& assetPackName);
    static void getPackStates(const std::string& assetPackName, int32_t requestId);
    // The pack's folder + "/" + the path while the pack is on the device, else "".
    static std::string getAbsoluteAssetPath(const std::string& assetPackName,
                                            const std::string& assetPath);
    // The pack's folder while the pack is on the device, else "".
    static std::string getPackLocation(const std::string& assetPackName);
    static void showCellularDataConfirmation();
    static bool isAssetPackDownloaded(const std::string& assetPackName);
    // The query's JSON answer, {"name":…,"status":"COMPLETED","errorCode":0},
    // once it is ready; "" before, and for ids never asked.
    static std::string getPackStatesRequestResult(int32_t requestId);

    // The store's side, for tests and the demo.
    // Offers a pack that lands in `folder`; not on the device yet.
    static void OfferPack(const std::string& name, std::string folder, Delivery delivery = {});
    // Offers a pack that is on the device already.
    static void InstallPack(const std::string& name, std::string folder);
    static PackStatus Status(const std::string& name);
    // Frames between a state query and its answer (1 at start; 0 answers at once).
    static void SetStateAnswerDelay(int32_t frames);
    // Makes a method throw JavaException(message); std::nullopt lets it work again.
    static void SetMethodFailure(const std::string& method, std::optional<std::string> message);
    static std::vector<Call> Calls();
    static bool IsListenerRegistered();
    static int32_t CellularConfirmationsShown();
    static void ResetForTests();

    static const char* StatusName(PackStatus status);
    static AndroidJavaClass::Methods Methods();
};

}  // namespace Platform

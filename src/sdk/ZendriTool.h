#pragma once
// The platform SDK's device tools: device and carrier texts, memory and disk
// figures, the notch (display cut-out) and status bar, the store page and the
// review prompt, opening another application, and a watcher of the user's
// screenshots. Every operation is one request on the callback-key transport;
// asynchronous results reach the listener interfaces below through the
// registry. Main thread only.
//
// Operations that take a listener also take the life of the script
// environment the listener reaches into, when it does.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "sdk/bridge/ScriptLife.h"
#include "sdk/bridge/ZDRJsonParseObject.h"

namespace Zendri::SDK {

class ZendriTool {
public:
    struct ZendriToolRect : Core::ZDRJsonParseObject<ZendriToolRect> {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;

        static constexpr auto JsonProperties() {
            return std::tuple{Core::Property("left", &ZendriToolRect::left),
                              Core::Property("top", &ZendriToolRect::top),
                              Core::Property("right", &ZendriToolRect::right),
                              Core::Property("bottom", &ZendriToolRect::bottom)};
        }
    };

    struct ZendriToolNotchProperty : Core::ZDRJsonParseObject<ZendriToolNotchProperty> {
        ZendriToolRect safeInsetRect;
        bool notchScreen = false;
        int32_t statusBarHeight = 0;
        int32_t screenRotation = 0;

        static constexpr auto JsonProperties() {
            using N = ZendriToolNotchProperty;
            return std::tuple{Core::Property("safeInsetRect", &N::safeInsetRect),
                              Core::Property("notchScreen", &N::notchScreen),
                              Core::Property("statusBarHeight", &N::statusBarHeight),
                              Core::Property("screenRotation", &N::screenRotation)};
        }
    };

    class IAppReviewCompletedListener {
    public:
        virtual ~IAppReviewCompletedListener() = default;
        virtual void OnSuccess() = 0;
        virtual void OnFailure(int32_t errCode) = 0;
    };

    class ZendriToolOnNotchScreenListener {
    public:
        virtual ~ZendriToolOnNotchScreenListener() = default;
        virtual void OnNotchCompleted(const ZendriToolNotchProperty& notchProperty) = 0;
        virtual void OnNotchError(int32_t errCode, const std::string& errMsg) = 0;
    };

    class ZendriToolScreenScreenshotListener {
    public:
        virtual ~ZendriToolScreenScreenshotListener() = default;
        virtual void OnScreenShoted(const std::string& imagePath) = 0;
    };

    class ZDROpenExternalAppListener {
    public:
        virtual ~ZDROpenExternalAppListener() = default;
        virtual void OpenResult(bool isSuccess) = 0;
    };

    ZendriTool() = delete;

    static std::string carrier();
    static std::string carrierName();
    static std::string platform();
    static std::string OSVersion();
    static std::string deviceModel();
    static std::string deviceLanguage();
    static bool openAppStore(const std::string& url);
    // Every call adds one more listener pair for good: each later answer
    // reaches every listener given so far, oldest first.
    static void showAppReview(const std::string& ext,
                              std::shared_ptr<IAppReviewCompletedListener> listener,
                              ScriptLife life = {});
    static double getAvailableMemory();
    static double getUsedMemory();
    static void GetUsedMemoryForApp(std::function<void(int32_t)> callback, ScriptLife life = {});
    static double getTotalMemory();
    static bool isNotchScreen();
    static int32_t getStatusBarHeight();
    // Each call adds a listener; disabling removes all of them.
    static void enableScreenScreenshotMonitor(
        std::shared_ptr<ZendriToolScreenScreenshotListener> listener, ScriptLife life = {});
    static void disableScreenScreenshotMonitor();
    // Disk figures in the unit the platform side reports, carried as 64 bits:
    // a large device is not an error. 0 without an answer.
    static int64_t GetTotalDiskSpace();
    static int64_t GetAvailableDiskSpace();
    static void openExternalApp(const std::string& url,
                                std::shared_ptr<ZDROpenExternalAppListener> listener,
                                ScriptLife life = {});
    // The result comes as OnNotchCompleted or OnNotchError; the record of the
    // other one stays for a later answer.
    static void getNotchScreen(std::shared_ptr<ZendriToolOnNotchScreenListener> listener,
                               ScriptLife life = {});
    // Nothing when the reply carries no result.
    static std::optional<ZendriToolNotchProperty> getNotchScreenSync();
};

}  // namespace Zendri::SDK

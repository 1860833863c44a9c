#pragma once
// Presence, location and download of asset packs for the rest of the host.
// Nothing about packs is kept here: every answer is asked of the platform
// (PlayAssetDeliveryUtils). Main thread only.
//
//     auto& packs = *AssetPackMgr::Instance();
//     if (!packs.IsAssetPackDownloaded(pack))
//         co_await packs.DownloadAssetPack(pack);
//     std::string path = packs.GetAssetPackPath(pack) + "/" + name;
#include <functional>
#include <memory>
#include <string>

#include "engine/Task.h"

class CSTab;

class AssetPackMgr {
public:
    using EndCallback = std::function<void(bool)>;

    // The process's manager, made on first use and kept until the process ends.
    static const std::shared_ptr<AssetPackMgr>& Instance();

    bool IsAssetPackEnabled() const { return true; }
    bool IsAssetPackDownloaded(const std::string& assetPackName) const;
    // The pack's folder on the device (each call logs it, see
    // PlayAssetDeliveryUtils::getPackLocation).
    std::string GetAssetPackPath(const std::string& assetPackName) const;

    // Ends once the pack is on the device, calling endCallback(true) (when
    // given): at once when it is there already; otherwise after asking the
    // platform to deliver it, polling once per second of game time. There is
    // no time-out and no failure answer. A failing platform call ends the
    // download with that error, without the callback. The error (or one of
    // the callback's) is logged, as callers that do not await the download
    // would never see it, and then ends the task.
    Orvel::Task<void> DownloadAssetPack(std::string assetPackName, EndCallback endCallback = {});

    // An unstarted task whose start begins DownloadAssetPack; it runs until
    // the pack is there, with true as its output.
    std::shared_ptr<CSTab> TabDownloadAssetPack(const std::string& assetPackName);
};

#pragma once
// The scripts' rewarded ads as tasks: starting the ad service behind the
// consent flow, preloading a unit, showing an ad until its one outcome, and
// the consent forms. Outputs are tables of the current script environment;
// without one the tasks end with no output. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "core/tasks/CSTab.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/modules/ZendriAdConsent.h"

class AdMobMgr {
public:
    // Set by a start that answered code 0, for the process.
    static inline bool HasInitialized = false;

    // Output: whether the service started; true at once once started.
    static std::shared_ptr<CSTab> TabInitialize(
        bool IsCMPEnabled, Zendri::SDK::Ad::ZendriAdConsent::ZDRAdDebugGeography Geography,
        const std::optional<std::string>& testDeviceIdentifier);
    // Output: {result = the preload result}.
    static std::shared_ptr<CSTab> TabPreload(const std::string& adUnitID);
    // Output, the first of: {op = "OnNoAd"}, {op = "OnAdClosed", RewardedAd},
    // {op = "OnAdFailedToShow", errorCode, errorMessage, RewardedAd},
    // {op = "OnUserEarnedReward", RewardedAd}. While it runs its delegate
    // receives the ad events; a later show takes them over.
    static std::shared_ptr<CSTab> TabShow(const std::string& adUnitID,
                                          const std::string& placementID,
                                          std::optional<Zendri::SDK::ParamTable> ext,
                                          bool preloadAfterClosed, const std::string& uuid);
    // Output: {errorCode, errorMessage}.
    static std::shared_ptr<CSTab> TabPresentPrivacyOptions();
    static std::shared_ptr<CSTab> TabLoadAndPresentIfRequired();
    static void Reset();
    static bool HasLoadedAd(const std::optional<std::string>& adUnitId);
};

#pragma once
// The platform SDK's rewarded ads: starting the ad service, preloading and
// showing ads, and the events of the ads shown (shown, reward earned, failed
// to show, closed), which reach one delegate. An ad that Show reports as
// shown is kept until its failure or closing arrives, so an event can hand
// the delegate the ad it belongs to.
//
// The process uses one instance (Instance()); making one registers its four
// event listeners on the session transport, for good. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/bridge/LazySingleton.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/AdTypes.h"

namespace Zendri::SDK::Ad {

class ZendriAd : public LazySingleton<ZendriAd> {
public:
    using StartHandler = std::function<void(bool success, ParamValue status)>;
    using PreloadHandler = std::function<void(PreloadResult)>;

    // What the event listeners share with the instance; they may outlive an
    // instance the scripts made.
    struct Events {
        std::vector<RewardedAd> _rewardAdCache;
        std::shared_ptr<RewardedAdDelegate> rewardedAdDelegate;
    };

    ZendriAd();

    void StartWithMediationInfo(std::optional<ParamTable> mediationInfo, const Config& config,
                                StartHandler handler, ScriptLife life = {});
    // Every answer of the platform side on this preload reaches the handler.
    void Preload(const std::string& adUnitID, PreloadHandler handler, ScriptLife life = {});
    static void StartPreload();
    // True when the platform side showed an ad of that unit; it is then kept
    // in the single instance's cache. Without an ext table the request
    // carries {"uuid": uuid}.
    static bool Show(const std::string& adUnitID, const std::string& placementID,
                     std::optional<ParamTable> ext, bool preloadAfterClosed,
                     const std::string& uuid);
    void SetApplicationMuted(bool muted);
    void SetApplicationVolume(float volume);
    // False without asking for an unset or empty id.
    bool HasLoadedAd(const std::optional<std::string>& adUnitID);
    static void showAdInspector();
    // The platform side keeps the list; reading it here always gives an
    // empty one.
    std::vector<std::string> testDeviceIdentifiers() const { return {}; }
    void testDeviceIdentifiers(const std::optional<std::vector<std::string>>& identifiers);

    // The first cached ad of that unit, taken out of the cache when `remove`.
    std::optional<RewardedAd> GetCacheRewardedAd(const std::string& adUnitID, bool remove);

    const std::vector<RewardedAd>& _rewardAdCache() const { return events_->_rewardAdCache; }
    const std::shared_ptr<RewardedAdDelegate>& rewardedAdDelegate() const {
        return events_->rewardedAdDelegate;
    }
    void rewardedAdDelegate(std::shared_ptr<RewardedAdDelegate> delegate) {
        events_->rewardedAdDelegate = std::move(delegate);
    }

private:
    std::shared_ptr<Events> events_ = std::make_shared<Events>();
};

}  // namespace Zendri::SDK::Ad

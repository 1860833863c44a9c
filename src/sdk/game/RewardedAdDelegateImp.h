/*
 * Passes each rewarded ad event to the matching action given at construction, then logs it once
 * the action has returned.
 */
#pragma once
// The ads delegate made of four actions, each also logged.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/Debug.h"
#include "sdk/modules/AdTypes.h"

class RewardedAdDelegateImp final : public Zendri::SDK::Ad::RewardedAdDelegate {
public:
    using Ad = Zendri::SDK::Ad::RewardedAd;
    using AdAction = std::function<void(const Ad&)>;
    using FailedAction = std::function<void(const Ad&, int32_t, const std::string&)>;

    // Three of the four parameters share one type, so swapping closed, shown or earned compiles
    // without complaint; keep to this order, which differs from that of the overrides.
    RewardedAdDelegateImp(AdAction closed, AdAction shown, FailedAction failed, AdAction earned)
        : closed_(std::move(closed)),
          shown_(std::move(shown)),
          failed_(std::move(failed)),
          earned_(std::move(earned)) {}

    void OnAdClosed(const Ad& ad) override {
        // Calling an empty std::function throws, hence the test; without an action the event is
        // just logged.
        if (closed_) closed_(ad);
        Orvel::Debug::Log("[ADMOB]OnAdClosed" + ad.adUnitID);
    }
    void OnAdFailedToShow(const Ad& ad, int32_t errorCode,
                          const std::string& errorMessage) override {
        // The error code and text reach the action alone; the log line carries neither.
        if (failed_) failed_(ad, errorCode, errorMessage);
        Orvel::Debug::Log("[ADMOB]OnAdFailedToShow");
    }
    void OnAdDidShow(const Ad& ad) override {
        if (shown_) shown_(ad);
        Orvel::Debug::Log("[ADMOB]OnAdDidShow adUnitID: " + ad.adUnitID);
    }
    void OnUserEarnedReward(const Ad& ad) override {
        if (earned_) earned_(ad);
        Orvel::Debug::Log("[ADMOB]OnUserEarnedReward" + ad.adUnitID);
    }

private:
    AdAction closed_;
    AdAction shown_;
    FailedAction failed_;
    AdAction earned_;
};

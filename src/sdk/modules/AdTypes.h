/*
 * Defines the data exchanged about rewarded ads and the listener that hears of them. The records
 * derive from ZDRJsonParseObject with themselves as argument and list their keys in
 * JsonProperties, which is what ties a member to its JSON name. Configuration values use
 * enumerations with fixed numbers, which EnumExtension hands out as plain integers. The listener's
 * events carry a RewardedAd, whose identity rests on adUnitID alone, in its equality and its hash
 * alike.
 */
#pragma once
// The records and enumerations of the platform SDK's rewarded ads.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ZDRJsonParseObject.h"

namespace Zendri::SDK::Ad {

// The numbers are spelled out because EnumExtension::GetValue returns them unchanged. Known
// ratings start at 1, so 0 has no named value.
enum class MaxContentRating : int32_t {
    Unknow = -1,
    General = 1,
    ParentalGuidance = 2,
    Teen = 3,
    MatureAudience = 4,
};
// Unspecified is -1 so that it stays apart from a definite False. Compare against the names: a
// cast to bool would turn Unspecified into true.
enum class TagForChildDirectedTreatment : int32_t { Unspecified = -1, False = 0, True = 1 };
enum class TagForUnderAgeOfConsent : int32_t { Unspecified = -1, False = 0, True = 1 };

struct EnumExtension {
    EnumExtension() = delete;

    // The constraint makes a non-enumeration argument a compile error.
    // GetValue(MaxContentRating::Teen) gives 3; an enumeration with a wider underlying type would
    // be narrowed to 32 bits.
    template <class E>
    requires std::is_enum_v<E>
    static int32_t GetValue(E value) { return static_cast<int32_t>(value); }
};

// An ad the platform side showed. Two records are the same ad when their
// unit ids are equal.
struct RewardedAd : Core::ZDRJsonParseObject<RewardedAd> {
    std::string adUnitID;
    std::string type;
    double amount = 0;
    std::string adNetworkClassName;
    std::string adForm;
    std::string adPlatform;

    // Two records with the same unit id but amounts 5 and 10 compare equal, so a set keyed by
    // RewardedAd keeps just one of them. A change here must be matched in the std::hash
    // specialization below.
    bool operator==(const RewardedAd& other) const { return adUnitID == other.adUnitID; }

    static constexpr auto JsonProperties() {
        using R = RewardedAd;
        return std::tuple{Core::Property("adUnitID", &R::adUnitID),
                          Core::Property("type", &R::type),
                          Core::Property("amount", &R::amount),
                          Core::Property("adNetworkClassName", &R::adNetworkClassName),
                          Core::Property("adForm", &R::adForm),
                          Core::Property("adPlatform", &R::adPlatform)};
    }
};

struct PreloadResult : Core::ZDRJsonParseObject<PreloadResult> {
    // Optional, so that a result without a unit id differs from one whose id is an empty string.
    std::optional<std::string> adUnitID;
    int32_t preloadedCount = 0;
    int32_t errorCode = 0;
    std::optional<std::string> errorDescription;

    static constexpr auto JsonProperties() {
        using R = PreloadResult;
        return std::tuple{Core::Property("adUnitID", &R::adUnitID),
                          Core::Property("preloadedCount", &R::preloadedCount),
                          Core::Property("errorCode", &R::errorCode),
                          Core::Property("errorDescription", &R::errorDescription)};
    }
};

// The ad service's configuration.
struct Config : Core::ZDRJsonParseObject<Config> {
    float applicationVolume = 1.0f;
    bool applicationMuted = false;
    MaxContentRating maxContentRating = MaxContentRating::Unknow;
    TagForUnderAgeOfConsent tagForUnderAgeOfConsent = TagForUnderAgeOfConsent::Unspecified;
    TagForChildDirectedTreatment tagForChildDirectedTreatment =
        TagForChildDirectedTreatment::Unspecified;

    // The keys the platform side's start reads; the rating only when known.
    ParamTable ToHashtable() const;

    static constexpr auto JsonProperties() {
        using R = Config;
        return std::tuple{
            Core::Property("applicationVolume", &R::applicationVolume),
            Core::Property("applicationMuted", &R::applicationMuted),
            Core::Property("maxContentRating", &R::maxContentRating),
            Core::Property("tagForUnderAgeOfConsent", &R::tagForUnderAgeOfConsent),
            Core::Property("tagForChildDirectedTreatment", &R::tagForChildDirectedTreatment)};
    }
};

// Receives the events of the ads shown; one delegate at a time.
class RewardedAdDelegate {
public:
    virtual ~RewardedAdDelegate() = default;
    // The ad is lent by reference, and nothing here promises that it outlives the call, so a
    // listener that needs it later should keep a copy.
    virtual void OnAdClosed(const RewardedAd& ad) = 0;
    virtual void OnAdFailedToShow(const RewardedAd& ad, int32_t errorCode,
                                  const std::string& errorMessage) = 0;
    virtual void OnAdDidShow(const RewardedAd& ad) = 0;
    virtual void OnUserEarnedReward(const RewardedAd& ad) = 0;
};

}  // namespace Zendri::SDK::Ad

template <>
struct std::hash<Zendri::SDK::Ad::RewardedAd> {
    std::size_t operator()(const Zendri::SDK::Ad::RewardedAd& ad) const noexcept {
        // Hashes the same field that operator== compares; equal records must hash alike or
        // unordered containers would miss them.
        return std::hash<std::string>()(ad.adUnitID);
    }
};

/*
 * Carries the start options of the ad service in one record that maps to a JSON object.
 * JsonProperties ties each member to the key of the same name, and Configuration is itself such a
 * record, so its own list describes the keys nested inside it.
 */
#pragma once
// What the consent-aware start of the ad service is given.
#include <optional>
#include <string>
#include <tuple>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ZDRJsonParseObject.h"
#include "sdk/modules/AdTypes.h"
#include "sdk/modules/ZendriAdConsent.h"

namespace Zendri::SDK::Ad {

struct AdInitParameters : Core::ZDRJsonParseObject<AdInitParameters> {
    // Unset is a state of its own, distinct from a table without entries.
    std::optional<ParamTable> MediationInfo;
    Config Configuration;
    ZendriAdConsent::ZDRAdDebugGeography Geography = ZendriAdConsent::ZDRAdDebugGeography::Disabled;
    std::optional<std::string> TestDeviceIdentifierForCMP;
    bool IsCMPEnabled = true;

    static constexpr auto JsonProperties() {
        using R = AdInitParameters;
        // Only members listed here take part in the mapping, so a new member also needs its line
        // in this tuple.
        return std::tuple{
            Core::Property("MediationInfo", &R::MediationInfo),
            Core::Property("Configuration", &R::Configuration),
            Core::Property("Geography", &R::Geography),
            Core::Property("TestDeviceIdentifierForCMP", &R::TestDeviceIdentifierForCMP),
            Core::Property("IsCMPEnabled", &R::IsCMPEnabled)};
    }
};

}  // namespace Zendri::SDK::Ad

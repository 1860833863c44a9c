#pragma once
// The ad consent flow: consent information, the privacy options form, the
// consent status, and the start of the ad service behind consent. Every
// request goes on the session transport under the ads class name; handlers
// get (code, message), code 0 meaning success. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK::Ad {

struct AdInitParameters;

class ZendriAdConsent {
public:
    enum class ZDRAdDebugGeography : int32_t { Disabled = 0, EEA = 1, NotEEA = 2 };
    enum class ZDRAdConsentStatus : int32_t {
        Unknown = 0,
        Required = 1,
        NotRequired = 2,
        Obtained = 3
    };

    using Handler = std::function<void(int32_t code, std::optional<std::string> message)>;

    static bool IsPrivacyOptionsRequired();
    static bool CanRequestAds();
    // The test device id only when set and not empty.
    static void GatherConsentInfo(ZDRAdDebugGeography debugGeography, bool tagForUnderAgeOfConsent,
                                  const std::optional<std::string>& testDeviceIdentifier,
                                  Handler handler, ScriptLife life = {});
    static void RequestConsentInfo(ZDRAdDebugGeography debugGeography, bool tagForUnderAgeOfConsent,
                                   const std::optional<std::string>& testDeviceIdentifier,
                                   Handler handler, ScriptLife life = {});
    static void PresentPrivacyOptions(Handler handler, ScriptLife life = {});
    static void LoadAndPresentIfRequired(Handler handler, ScriptLife life = {});
    static void Reset();
    // Unknown, with an error in the SDK log, when the platform's text names
    // no status.
    static ZDRAdConsentStatus ConsentStatus();
    // Without parameters the platform side gets "{}".
    static void Start(const AdInitParameters* parameters, Handler handler, ScriptLife life = {});

    // "errCode" (0 when missing) and "errMsg" (none when missing).
    static void RespHandle(const ParamTable* args, const Handler& handler);
};

}  // namespace Zendri::SDK::Ad

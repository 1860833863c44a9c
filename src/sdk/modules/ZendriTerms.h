#pragma once
// The platform SDK's terms module: the terms-and-privacy agreement page and
// the player's decision (answer key 801). Main thread only.
#include <functional>

#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

class ZendriTerms {
public:
    using AgreementCallback = std::function<void(bool isAgree)>;

    ZendriTerms() = delete;

    static void ShowTermsPrivacyAgreementPage(bool isForced);
    // Each call adds one more listener; every one runs on each decision. An
    // empty callback is an error line, and nothing is registered or sent.
    static void RegisterTermsPrivacyAgreementCallback(AgreementCallback callback,
                                                      ScriptLife life = {});

    // Deprecated, host only: the older policy page (answer key 800, once).
    static void showPolicyTerms(AgreementCallback callback, ScriptLife life = {});
    static void hidePolicyTerms();
};

}  // namespace Zendri::SDK

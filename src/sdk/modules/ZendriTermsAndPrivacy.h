#pragma once
// The game's handler of the agreement decision: a declined agreement quits
// the application. Main thread only.
class ZendriTermsAndPrivacy {
public:
    ZendriTermsAndPrivacy() = delete;

    // Registers the one shared handler once more: each call adds a record, so
    // a decline after two calls logs and asks to quit twice (the application
    // quits once).
    static void RegisterTermsPrivacyAgreementCallback();
};

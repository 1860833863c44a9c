/*
 * Hands the terms module a plain function as agreement listener; it captures nothing, so the
 * default script life is enough.
 */
#include "sdk/modules/ZendriTermsAndPrivacy.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "sdk/modules/ZendriTerms.h"

namespace {

void OnAgreement(bool isAgree) {
    if (isAgree) return;
    Orvel::Debug::Log("执行退出游戏");
    Orvel::Application::Quit();
}

}  // namespace

void ZendriTermsAndPrivacy::RegisterTermsPrivacyAgreementCallback() {
    Zendri::SDK::ZendriTerms::RegisterTermsPrivacyAgreementCallback(&OnAgreement);
}

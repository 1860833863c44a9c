/*
 * Sends the terms requests to the native side and brings the player's decision back as one bool.
 * Both operations that take a callback build the same kind of record but file it under different
 * keys, one as a standing listener and the other for a single answer.
 * ShowTermsPrivacyAgreementPage takes no callback, so a listener has to be registered beforehand
 * to hear its decision.
 */
#include "sdk/modules/ZendriTerms.h"

#include <utility>

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"
#include "sdk/modules/AnswerRecords.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Terms;
using Key = NativeCBKey::Terms;

// Drops the direct reply: in this module a result comes only through a key.
void Send(const char* method, ParamValue params = {}) {
    NativeAgentManager::CallNative(Module::ZendriTerms, method, std::move(params));
}

CallMethodInfoPtr AgreementRecord(ZendriTerms::AgreementCallback callback, ScriptLife life) {
    return LivingRecord<bool>(
        std::move(life),
        [](const ParamTable* info, bool& isAgree) { isAgree = ReadFlag(Field(info, "isAgree")); },
        std::move(callback));
}

}  // namespace

void ZendriTerms::ShowTermsPrivacyAgreementPage(bool isForced) {
    Send(Method::showTermsPrivacyAgreementPage, ParamTable{{"isForced", isForced}});
}

void ZendriTerms::RegisterTermsPrivacyAgreementCallback(AgreementCallback callback,
                                                        ScriptLife life) {
    if (!callback) {
        Log::SDKLog::LogError("RegisterTermsPrivacyAgreementCallback callback is null");
        return;
    }
    AddListenerCallback(Key::showTermsPrivacyAgreementPageCallback,
                        AgreementRecord(std::move(callback), std::move(life)));
    Send(Method::registerTermsPrivacyAgreementPageCallback);
}

void ZendriTerms::showPolicyTerms(AgreementCallback callback, ScriptLife life) {
    // Filed before the request goes out, so an immediate answer finds its record.
    AddOnceCallback(Key::actionCallback, AgreementRecord(std::move(callback), std::move(life)));
    Send(Method::showPolicyTerms);
}

void ZendriTerms::hidePolicyTerms() {
    Send(Method::hidePolicyTerms);
}

}  // namespace Zendri::SDK

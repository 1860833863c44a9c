/*
 * Sends each consent request as a named method with a parameter table and reads the outcome in one
 * of two ways. Status questions take "result" from the table that the call returns. Requests with
 * a handler ignore that table, and RespHandle turns the answer into a code and an optional
 * message. Nothing is cached here, so each status question goes to the platform again.
 */
#include "sdk/modules/ZendriAdConsent.h"

#include <charconv>
#include <utility>

#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"
#include "sdk/core/Module.h"
#include "sdk/modules/AdInitParameters.h"

namespace Zendri::SDK::Ad {

namespace {

using Status = ZendriAdConsent::ZDRAdConsentStatus;

// A set handler is wrapped so that its answer passes through RespHandle; an unset one leaves the
// callback empty. The life object is handed to the agent beside the callback, not captured in it.
ParamTable Call(const char* method, ParamTable args = {},
                ZendriAdConsent::Handler handler = nullptr, ScriptLife life = {}) {
    OrvelAgent::Callback answer;
    if (handler) {
        answer = [handler = std::move(handler)](const ParamTable* args) {
            ZendriAdConsent::RespHandle(args, handler);
        };
    }
    return OrvelAgent::Instance().Orvel2SDK(Module::ZendriAd, method, std::move(args),
                                            std::move(answer), RegisterType::AsyncCallback,
                                            std::move(life));
}

// Shared by the gather and request calls, so both send the same table. The geography goes as its
// integer value, for example 1 for EEA.
ParamTable ConsentArgs(ZendriAdConsent::ZDRAdDebugGeography debugGeography,
                       bool tagForUnderAgeOfConsent,
                       const std::optional<std::string>& testDeviceIdentifier) {
    ParamTable args{{"debugGeography", static_cast<int32_t>(debugGeography)},
                    {"tagForUnderAgeOfConsent", tagForUnderAgeOfConsent}};
    if (testDeviceIdentifier && !testDeviceIdentifier->empty())
        args.Set("testDeviceIdentifier", *testDeviceIdentifier);
    return args;
}

// Tries the names first and then a whole decimal integer, so "Required" and "1" both give
// Required. Names are case-sensitive: "required" matches neither form and gives nullopt. A number
// is not compared with the named values, so "7" comes back as a status holding 7.
std::optional<Status> ParseStatus(const std::string& text) {
    constexpr std::pair<const char*, Status> kNames[] = {{"Unknown", Status::Unknown},
                                                         {"Required", Status::Required},
                                                         {"NotRequired", Status::NotRequired},
                                                         {"Obtained", Status::Obtained}};
    for (const auto& [name, status] : kNames)
        if (text == name) return status;
    int32_t number = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return static_cast<Status>(number);
}

}  // namespace

bool ZendriAdConsent::IsPrivacyOptionsRequired() {
    return ReadFlag(Call("vrk_isPrivacyOptionsRequired")["result"]);
}

bool ZendriAdConsent::CanRequestAds() {
    return ReadFlag(Call("vrk_canRequestAds")["result"]);
}

void ZendriAdConsent::GatherConsentInfo(ZDRAdDebugGeography debugGeography,
                                        bool tagForUnderAgeOfConsent,
                                        const std::optional<std::string>& testDeviceIdentifier,
                                        Handler handler, ScriptLife life) {
    Call("vrk_gatherConsentInfo",
         ConsentArgs(debugGeography, tagForUnderAgeOfConsent, testDeviceIdentifier),
         std::move(handler), std::move(life));
}

void ZendriAdConsent::RequestConsentInfo(ZDRAdDebugGeography debugGeography,
                                         bool tagForUnderAgeOfConsent,
                                         const std::optional<std::string>& testDeviceIdentifier,
                                         Handler handler, ScriptLife life) {
    Call("vrk_requestConsentInfo",
         ConsentArgs(debugGeography, tagForUnderAgeOfConsent, testDeviceIdentifier),
         std::move(handler), std::move(life));
}

void ZendriAdConsent::PresentPrivacyOptions(Handler handler, ScriptLife life) {
    Call("vrk_presentPrivacyOptions", {}, std::move(handler), std::move(life));
}

void ZendriAdConsent::LoadAndPresentIfRequired(Handler handler, ScriptLife life) {
    Call("vrk_loadAndPresentIfRequired", {}, std::move(handler), std::move(life));
}

void ZendriAdConsent::Reset() {
    Call("vrk_reset");
}

ZendriAdConsent::ZDRAdConsentStatus ZendriAdConsent::ConsentStatus() {
    const std::string text = ReadText(Call("vrk_consentStatus")["result"]);
    // Unknown can be a real answer or the fallback below; only text that ParseStatus rejects is
    // logged, and only while logging is enabled.
    if (const auto status = ParseStatus(text)) return *status;
    if (Log::SDKLog::IsLogEnabled()) Log::SDKLog::LogError("Invalid Enum Value: " + text);
    return Status::Unknown;
}

void ZendriAdConsent::Start(const AdInitParameters* parameters, Handler handler, ScriptLife life) {
    // The parameters are turned into text before the call is sent, so the pointer is not kept
    // after Start returns. They travel as one JSON string, not as a nested table.
    const std::string text = parameters ? parameters->ToJson() : "{}";
    Call("vrk_start", ParamTable{{"parameters", text}}, std::move(handler), std::move(life));
}

void ZendriAdConsent::RespHandle(const ParamTable* args, const Handler& handler) {
    // Read as a 16-bit integer and then widened, so the handler's code lies between -32768 and
    // 32767.
    const int32_t code = ReadInteger<int16_t>(Field(args, "errCode"));
    const ParamValue& message = Field(args, "errMsg");
    std::optional<std::string> text;
    // A null message stays nullopt, which lets the handler tell it from an empty text.
    if (!message.IsNull()) text = TextForm(message);
    // Call never wraps an empty handler, but this method is public and can be given one directly.
    if (handler) handler(code, std::move(text));
}

}  // namespace Zendri::SDK::Ad

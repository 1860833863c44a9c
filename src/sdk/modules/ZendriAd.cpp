/*
 * Sends rewarded-ad requests as parameter tables through OrvelAgent and turns the platform's
 * events back into delegate calls. Show appends the ad parsed from its reply to a vector in a
 * shared Events block, and the four listeners set up by the constructor look ads up there by unit
 * id. Reward and present events leave the entry in place, while failure and dismissal take it out
 * before the delegate is told. An event whose id matches no cached ad is dropped, so the delegate
 * hears only of ads that Show stored.
 */
#include "sdk/modules/ZendriAd.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/Debug.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK::Ad {

namespace {

using Method = NativeMethod::Ad;
using EventsPtr = std::shared_ptr<ZendriAd::Events>;

// Passes no callback and returns the reply table itself, which is how Show and HasLoadedAd get
// their result within the same call.
ParamTable Call(const char* method, ParamTable args = {}) {
    return OrvelAgent::Instance().Orvel2SDK(Module::ZendriAd, method, std::move(args), nullptr,
                                            RegisterType::AsyncCallback);
}

// Gives the first match, so of two cached ads with one unit id the older is found. The pointer
// aims into the vector and is no longer valid after a push_back or erase there.
RewardedAd* Find(ZendriAd::Events& events, const std::string& adUnitID) {
    auto& cache = events._rewardAdCache;
    auto found = std::find_if(cache.begin(), cache.end(),
                              [&](const RewardedAd& ad) { return ad.adUnitID == adUnitID; });
    return found == cache.end() ? nullptr : &*found;
}

std::optional<RewardedAd> Take(ZendriAd::Events& events, const std::string& adUnitID) {
    RewardedAd* found = Find(events, adUnitID);
    if (!found) return std::nullopt;
    // The ad is moved out first because erase shifts the later elements over its slot. The
    // distance from data() is its index: the third ad gives 2, so begin() + 2 is erased.
    RewardedAd ad = std::move(*found);
    events._rewardAdCache.erase(events._rewardAdCache.begin() +
                                (found - events._rewardAdCache.data()));
    return ad;
}

// The whole text must be a number: "2.5" gives 2.5, while "2.5x", " 2.5" and "" give nullopt.
// from_chars does not depend on the locale, so the decimal separator is always a point.
std::optional<double> ParseDouble(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

// The delegate is held for the call: it may replace or clear itself.
template <class Call>
void Tell(const EventsPtr& events, Call&& call) {
    const std::shared_ptr<RewardedAdDelegate> delegate = events->rewardedAdDelegate;
    // Without a delegate the event ends here, but the handler's change to the cache has already
    // been made.
    if (delegate) call(*delegate);
}

// Writes the reward into the cached ad itself, so the ad handed over at dismissal still carries
// its type and amount.
void OnEarnedReward(const EventsPtr& events, const ParamTable* args) {
    const std::string id = TextForm(Field(args, "adUnitID"));
    if (id.empty()) return;
    Orvel::Debug::Log("user did earn reward adUnitID = " + id);
    RewardedAd* cached = Find(*events, id);
    if (!cached) return;
    if (args->Contains("type")) cached->type = TextForm((*args)["type"]);
    // Text that is not wholly a number leaves the earlier amount in place instead of setting it to
    // zero.
    if (args->Contains("amount"))
        if (const auto amount = ParseDouble(TextForm((*args)["amount"]))) cached->amount = *amount;
    // A copy, because the delegate may call Show or remove the ad through GetCacheRewardedAd, and
    // either can invalidate the cached pointer.
    const RewardedAd ad = *cached;
    Tell(events, [&](RewardedAdDelegate& d) { d.OnUserEarnedReward(ad); });
}

// The entry stays cached, since the reward and dismissal events still have to find it.
void OnDidPresent(const EventsPtr& events, const ParamTable* args) {
    const std::string id = TextForm(Field(args, "adUnitID"));
    if (id.empty()) return;
    Orvel::Debug::Log("OnAdShowedMethodInfo adUnitID: " + id);
    Orvel::Debug::Log("_rewardAdCache Count: " + std::to_string(events->_rewardAdCache.size()));
    const RewardedAd* cached = Find(*events, id);
    if (!cached) return;
    const RewardedAd ad = *cached;
    Tell(events, [&](RewardedAdDelegate& d) { d.OnAdDidShow(ad); });
}

// The ad leaves the cache before the delegate runs. A delegate that calls Show again for the same
// unit therefore adds a new entry, which this event cannot remove by mistake.
void OnFailToPresent(const EventsPtr& events, const ParamTable* args) {
    const std::string id = TextForm(Field(args, "adUnitID"));
    const int32_t code = ParsedInt(Field(args, "code"));
    const std::string message = TextForm(Field(args, "message"));
    if (id.empty()) return;
    const auto ad = Take(*events, id);
    if (!ad) return;
    Tell(events, [&](RewardedAdDelegate& d) { d.OnAdFailedToShow(*ad, code, message); });
}

void OnDismiss(const EventsPtr& events, const ParamTable* args) {
    const std::string id = TextForm(Field(args, "adUnitID"));
    if (id.empty()) return;
    const auto ad = Take(*events, id);
    if (!ad) return;
    Tell(events, [&](RewardedAdDelegate& d) { d.OnAdClosed(*ad); });
}

// The lambda holds the shared Events block and not the ZendriAd object, so the cache and delegate
// live as long as the listener does.
void Listen(const char* method, const EventsPtr& events,
            void (*handler)(const EventsPtr&, const ParamTable*)) {
    OrvelAgent::Instance().Orvel2SDK(
        Module::ZendriAd, method, {},
        [events, handler](const ParamTable* args) { handler(events, args); },
        RegisterType::Listener);
}

}  // namespace

// The default member initializer has already created events_ when this body runs. The delegate
// setter changes a field inside that block, so a delegate set later is seen by these listeners
// too.
ZendriAd::ZendriAd() {
    Listen(Method::registerUserDidEarnReward, events_, &OnEarnedReward);
    Listen(Method::registerDidPresent, events_, &OnDidPresent);
    Listen(Method::registerdidFailToPresent, events_, &OnFailToPresent);
    Listen(Method::registerDidDismiss, events_, &OnDismiss);
}

void ZendriAd::StartWithMediationInfo(std::optional<ParamTable> mediationInfo, const Config& config,
                                      StartHandler handler, ScriptLife life) {
    ParamTable args{
        {"mediationInfo", mediationInfo ? ParamValue(std::move(*mediationInfo)) : ParamValue()},
        {"configuration", config.ToHashtable()}};
    // Stays empty when there is no handler, because calling an empty std::function would throw.
    OrvelAgent::Callback answer;
    if (handler) {
        answer = [handler = std::move(handler)](const ParamTable* result) {
            const bool success = ParsedFlag(Field(result, "success"));
            handler(success, Field(result, "status"));
        };
    }
    OrvelAgent::Instance().Orvel2SDK(Module::ZendriAd, Method::initialize, std::move(args),
                                     std::move(answer), RegisterType::AsyncCallback,
                                     std::move(life));
}

void ZendriAd::Preload(const std::string& adUnitID, PreloadHandler handler, ScriptLife life) {
    OrvelAgent::Callback answer;
    if (handler) {
        answer = [handler = std::move(handler)](const ParamTable* result) {
            const std::string text = TextForm(Field(result, "result"));
            // An answer that does not parse still reaches the handler, as a default PreloadResult.
            handler(PreloadResult::FromJson(ParamValue(text)).value_or(PreloadResult{}));
        };
    }
    OrvelAgent::Instance().Orvel2SDK(Module::ZendriAd, Method::preload,
                                     ParamTable{{"adUnitID", adUnitID}}, std::move(answer),
                                     RegisterType::Listener, std::move(life));
}

void ZendriAd::StartPreload() {
    Call(Method::startPreload);
}

bool ZendriAd::Show(const std::string& adUnitID, const std::string& placementID,
                    std::optional<ParamTable> ext, bool preloadAfterClosed,
                    const std::string& uuid) {
    // The uuid travels twice, at the top level and inside ext, whether or not the caller gave an
    // ext table.
    ParamTable extension = ext ? std::move(*ext) : ParamTable();
    extension.Set("uuid", uuid);
    // "placemendID" is the platform side's own spelling.
    const ParamTable reply = Call(Method::show, ParamTable{{"placemendID", placementID},
                                                           {"uuid", uuid},
                                                           {"adUnitID", adUnitID},
                                                           {"preload", preloadAfterClosed},
                                                           {"ext", std::move(extension)}});
    const ParamValue* result = reply.Find("result");
    if (!result || result->IsNull()) return false;
    RewardedAd ad = RewardedAd::FromJson(ParamValue(TextForm(*result))).value_or(RewardedAd{});
    // An ad without an id must not be cached: the event handlers return early on an empty id, so
    // none of them could ever remove it.
    if (ad.adUnitID.empty()) return false;
    // Show is static and stores into the single instance, so a ZendriAd made separately does not
    // see this ad in its own cache.
    Instance().events_->_rewardAdCache.push_back(std::move(ad));
    return true;
}

void ZendriAd::SetApplicationMuted(bool muted) {
    Call(Method::setApplicationMuted, ParamTable{{"muted", muted}});
}

void ZendriAd::SetApplicationVolume(float volume) {
    Call(Method::setApplicationVolume, ParamTable{{"volume", volume}});
}

bool ZendriAd::HasLoadedAd(const std::optional<std::string>& adUnitID) {
    if (!adUnitID || adUnitID->empty()) return false;
    return ReadFlag(Call(Method::hasLoadedAd, ParamTable{{"adUnitID", *adUnitID}})["result"]);
}

void ZendriAd::showAdInspector() {
    Call(Method::showAdInspector);
}

void ZendriAd::testDeviceIdentifiers(const std::optional<std::vector<std::string>>& identifiers) {
    Call(Method::setTestDeviceIdentifiers,
         ParamTable{{"testDeviceIdentifiers",
                     ParamValue(identifiers.value_or(std::vector<std::string>{}))}});
}

// Without remove the caller gets a copy and the cache is unchanged. With remove, the later events
// of that ad find no entry and do not reach the delegate.
std::optional<RewardedAd> ZendriAd::GetCacheRewardedAd(const std::string& adUnitID, bool remove) {
    if (remove) return Take(*events_, adUnitID);
    const RewardedAd* found = Find(*events_, adUnitID);
    return found ? std::optional<RewardedAd>(*found) : std::nullopt;
}

ParamTable Config::ToHashtable() const {
    ParamTable table{
        {"kAdApplicationMute", applicationMuted},
        {"kAdApplicationVolume", applicationVolume},
        {"kAdTagForChildDirectedTreatment", EnumExtension::GetValue(tagForChildDirectedTreatment)}};
    // This key alone may be absent: for Unknow it is left out, while the other four are sent every
    // time.
    if (maxContentRating != MaxContentRating::Unknow)
        table.Set("kAdMaxAdContentRating", EnumExtension::GetValue(maxContentRating));
    table.Set("kAdRewardedConfigKeyTagForUnderAgeOfConsent",
              EnumExtension::GetValue(tagForUnderAgeOfConsent));
    return table;
}

}  // namespace Zendri::SDK::Ad

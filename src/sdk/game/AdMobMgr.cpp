/*
 * Wraps the ads and consent modules in script tasks. Each Tab function builds an event task whose
 * body calls a module with callbacks that hold the task, and the callback finishes it with a bool
 * or a script table. The life of the task's environment is passed along with the callbacks.
 * TabShow differs in that its outcome arrives through a delegate set on the ads module, which the
 * task's final step takes away again.
 */
#include "sdk/game/AdMobMgr.h"

#include <cstdint>
#include <utility>

#include "engine/Debug.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/game/RewardedAdDelegateImp.h"
#include "sdk/game/TaskOutput.h"
#include "sdk/modules/AdInitParameters.h"
#include "sdk/modules/ZendriAd.h"

namespace {

using namespace Zendri::SDK;
using namespace Zendri::SDK::Ad;
using Consent = ZendriAdConsent;
using Running = std::shared_ptr<CSTab>;

ParamTable MediationInfo() {
    return ParamTable{
        {"vungle", ParamTable{{"logging_enable", "false"}}},
        {"AppLovin", ParamTable{{"gpdr_enable", "false"}, {"ageRestricted_enable", "false"}}}};
}

// {op = op, ...} with the ad as a host object.
std::optional<Lua::Table> ShowOutcome(const char* op, const RewardedAd* ad) {
    auto table = StoreTasks::NewTable();
    if (!table) return std::nullopt;
    table->Set("op", op);
    // The ad is copied into a shared object, so the table does not depend on the callback's
    // reference. With a null ad the key is left out, as in {op = "OnNoAd"}.
    if (ad) table->Set("RewardedAd", std::make_shared<RewardedAd>(*ad));
    return table;
}

void LogShown(const RewardedAd&) {
    Orvel::Debug::Log("[ADMOB]OnAdDidShow");
}

// The show task's delegate. The ads module keeps it beyond a restart of the
// scripts, so it falls silent once the task's environment is gone.
std::shared_ptr<RewardedAdDelegateImp> ShowDelegate(const Running& running, ScriptLife life) {
    // The life is tested when an event arrives, not when the delegate is made. An empty result
    // tells the handlers below to leave the task alone.
    const auto finish = [life](const char* op, const RewardedAd& ad) {
        return life.Ended() ? std::optional<Lua::Table>() : ShowOutcome(op, &ad);
    };
    return std::make_shared<RewardedAdDelegateImp>(
        [running, finish](const RewardedAd& ad) {
            Orvel::Debug::Log("[ADMOB]OnAdClosed");
            if (auto table = finish("OnAdClosed", ad)) StoreTasks::Finish(*running, table);
        },
        &LogShown,
        [running, finish](const RewardedAd& ad, int32_t errorCode,
                          const std::string& errorMessage) {
            Orvel::Debug::Log("[ADMOB]OnAdFailedToShow");
            if (auto table = finish("OnAdFailedToShow", ad)) {
                table->Set("errorCode", errorCode);
                table->Set("errorMessage", errorMessage);
                StoreTasks::Finish(*running, table);
            }
            Orvel::Debug::Log("[ADMOB]OnAdFailedToShow");
        },
        [running, finish](const RewardedAd& ad) {
            if (auto table = finish("OnUserEarnedReward", ad)) StoreTasks::Finish(*running, table);
            Orvel::Debug::Log("[ADMOB]OnUserEarnedReward");
        });
}

// The consent forms' answer as {errorCode, errorMessage}.
Consent::Handler FormHandler(const Running& running) {
    return [running](int32_t code, std::optional<std::string> message) {
        auto table = StoreTasks::NewTable();
        if (table) {
            table->Set("errorCode", code);
            // A missing message leaves the key unset, so code 0 without a text gives {errorCode =
            // 0}.
            if (message) table->Set("errorMessage", *message);
        }
        // Called with or without a table, so the task ends even when no environment can take its
        // output.
        StoreTasks::Finish(*running, table);
    };
}

}  // namespace

std::shared_ptr<CSTab> AdMobMgr::TabInitialize(
    bool IsCMPEnabled, Consent::ZDRAdDebugGeography Geography,
    const std::optional<std::string>& testDeviceIdentifier) {
    return StoreTasks::EventTask([=](CSTab& task) {
        // Tested inside the task body, so a task built before an earlier start was answered still
        // sees that start's result.
        if (HasInitialized) {
            Orvel::Debug::Log("[ADMOB]已经初始化，直接返回");
            StoreTasks::Finish(task, true);
            return;
        }
        AdInitParameters parameters;
        parameters.IsCMPEnabled = IsCMPEnabled;
        parameters.Geography = Geography;
        // An empty identifier counts as none and leaves the parameter as it was made.
        if (testDeviceIdentifier && !testDeviceIdentifier->empty())
            parameters.TestDeviceIdentifierForCMP = testDeviceIdentifier;
        parameters.MediationInfo = MediationInfo();
        parameters.Configuration = Config{};
        // The parameters are a local of this body, so the pointer is good only until the body
        // returns.
        Consent::Start(
            &parameters,
            [running = task.shared_from_this()](int32_t code, std::optional<std::string> status) {
                // Only code 0 counts as started. Any other code writes false, so the next task
                // goes through the whole start again instead of returning early.
                HasInitialized = code == 0;
                Orvel::Debug::Log(std::string("[ADMOB]初始化返回") +
                                  (code == 0 ? "True" : "False") + status.value_or(""));
                StoreTasks::Finish(*running, code == 0);
            },
            LifeOf(task.luaTab));
    });
}

std::shared_ptr<CSTab> AdMobMgr::TabPreload(const std::string& adUnitID) {
    return StoreTasks::EventTask([adUnitID](CSTab& task) {
        ZendriAd::Instance().Preload(
            adUnitID,
            [running = task.shared_from_this()](PreloadResult result) {
                auto table = StoreTasks::NewTable();
                // The result is moved into a shared object that the script table can hold; without
                // a table it is dropped and the task still finishes.
                if (table) table->Set("result", std::make_shared<PreloadResult>(std::move(result)));
                StoreTasks::Finish(*running, table);
            },
            LifeOf(task.luaTab));
    });
}

std::shared_ptr<CSTab> AdMobMgr::TabShow(const std::string& adUnitID,
                                         const std::string& placementID,
                                         std::optional<ParamTable> ext, bool preloadAfterClosed,
                                         const std::string& uuid) {
    // The delegate this task set: its end clears the ads module's delegate
    // only while it is still that one, so a later show that took the events
    // over keeps them.
    auto own = std::make_shared<std::weak_ptr<RewardedAdDelegate>>();
    // The body and the final step each copy own, and both copies point at the same weak pointer:
    // the body fills it, the final step reads it.
    auto tab = StoreTasks::EventTask([=](CSTab& task) {
        auto delegate = ShowDelegate(task.shared_from_this(), LifeOf(task.luaTab));
        *own = delegate;
        // Set before Show, so an event raised during that call already finds the delegate. The
        // weak pointer has to be filled first, because the move leaves the local empty.
        ZendriAd::Instance().rewardedAdDelegate(std::move(delegate));
        // True leaves the task running until the delegate reports an outcome; false ends it here,
        // as no event is awaited.
        if (ZendriAd::Show(adUnitID, placementID, ext, preloadAfterClosed, uuid)) return;
        Orvel::Debug::Log("[ADMOB]无对应的广告");
        StoreTasks::Finish(task, ShowOutcome("OnNoAd", nullptr));
    });
    // Held weakly because the delegate holds the task: a strong pointer here would close a ring of
    // task, final step and delegate that keeps itself alive.
    tab->s1_final = [own](CSTab&) {
        ZendriAd& ads = ZendriAd::Instance();
        const auto mine = own->lock();
        // If show A set its delegate and show B then replaced it, A's end finds B's delegate in
        // the module and leaves it. The lock is empty when the body never ran or the delegate is
        // already gone.
        if (mine && ads.rewardedAdDelegate() == mine) ads.rewardedAdDelegate(nullptr);
    };
    return tab;
}

std::shared_ptr<CSTab> AdMobMgr::TabPresentPrivacyOptions() {
    return StoreTasks::EventTask([](CSTab& task) {
        Consent::PresentPrivacyOptions(FormHandler(task.shared_from_this()), LifeOf(task.luaTab));
    });
}

std::shared_ptr<CSTab> AdMobMgr::TabLoadAndPresentIfRequired() {
    return StoreTasks::EventTask([](CSTab& task) {
        Consent::LoadAndPresentIfRequired(FormHandler(task.shared_from_this()),
                                          LifeOf(task.luaTab));
    });
}

// HasInitialized is not touched here, so after a successful start TabInitialize still finishes
// with true at once.
void AdMobMgr::Reset() {
    Consent::Reset();
}

bool AdMobMgr::HasLoadedAd(const std::optional<std::string>& adUnitId) {
    return ZendriAd::Instance().HasLoadedAd(adUnitId);
}

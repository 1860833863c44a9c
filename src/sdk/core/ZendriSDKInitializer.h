#pragma once
// The game's start-up of the platform SDK, in two stages: the boot sequence
// runs the first on every boot, the scripts run the second as a task once
// they are up.
#include <memory>
#include <optional>

#include "core/tasks/CSTab.h"
#include "sdk/bridge/ParamTable.h"

class ZendriSDKInitializer {
public:
    ZendriSDKInitializer() = delete;

    static void SDKInit();
    // An unstarted task that ends (without output) when the platform side
    // answers the second stage; until then it stays running.
    static std::shared_ptr<CSTab> TabInitThirdPartySDKs(
        std::optional<Zendri::SDK::ParamTable> options);
};

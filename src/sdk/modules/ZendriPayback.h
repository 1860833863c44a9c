#pragma once
// The platform SDK's payback offer: its status, its view, and withdrawing the
// status listeners. Main thread only.
#include <functional>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

class ZendriPayback {
public:
    using StatusCallback = std::function<void(Zendri::SDK::ParamTable)>;

    // With a callback adds one more listener on the status key for good;
    // without one it only asks.
    static void QueryPaybackStatus(StatusCallback callback, Zendri::SDK::ScriptLife life = {});
    static void ShowPaybackView();
    // Drops every status listener, then tells the platform side.
    static void UnregisterPaybackCallback();

    // The whole answer, unchanged.
    static void QueryPaybackStatusCallbackParse(const Zendri::SDK::ParamTable* info,
                                                Zendri::SDK::ParamTable& answer);
};

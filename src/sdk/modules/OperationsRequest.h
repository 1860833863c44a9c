#pragma once
// The one method class both operations facades send under.
#include <utility>

#include "sdk/bridge/NativeAgentManager.h"

inline void SendOperation(const char* method, Zendri::SDK::ParamValue params = {}) {
    Zendri::SDK::NativeAgentManager::CallNative("ZendriEvent", method, std::move(params));
}

/*
 * Sends the payback operations by name and keeps the status listeners under one callback key in
 * NativeAgentManager. Status queries add to that key, and unregistering empties it.
 */
#include "sdk/modules/ZendriPayback.h"

#include <utility>

#include "sdk/bridge/CallMethodInfo.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/modules/EventCallback.h"
#include "sdk/modules/OperationsRequest.h"

using namespace Zendri::SDK;

void ZendriPayback::QueryPaybackStatus(StatusCallback callback, ScriptLife life) {
    if (callback) {
        // The listener is added before the query goes out, so an answer cannot arrive ahead of it.
        AddListenerCallback(EventCallback::QueryPaybackStatusCallBack,
                            WithLife(MakeCallMethodInfo<ParamTable>(
                                         &QueryPaybackStatusCallbackParse, std::move(callback)),
                                     std::move(life)));
    }
    SendOperation("vrk_queryPaybackStatus");
}

void ZendriPayback::ShowPaybackView() {
    SendOperation("vrk_showPaybackView");
}

void ZendriPayback::UnregisterPaybackCallback() {
    NativeAgentManager::Instance().RemoveNativeCallback(EventCallback::QueryPaybackStatusCallBack);
    SendOperation("vrk_unregisterPaybackCallback");
}

void ZendriPayback::QueryPaybackStatusCallbackParse(const ParamTable* info, ParamTable& answer) {
    // A null answer becomes an empty table, so the callback still gets a table.
    answer = info ? *info : ParamTable();
}

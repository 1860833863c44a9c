/*
 * Sends operations requests by method name and routes the two status answers to integer callbacks.
 * Each status query pairs a parser with the caller's callback and files them under its own key, so
 * the parser turns the answer table into the number the callback receives. The view calls only
 * send.
 */
#include "sdk/modules/ZendriEvent.h"

#include <utility>

#include "sdk/bridge/CallMethodInfo.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/modules/EventCallback.h"
#include "sdk/modules/OperationsRequest.h"

using namespace Zendri::SDK;

namespace {

void QueryStatus(int32_t key, const char* method, void (*parse)(const ParamTable*, int32_t&),
                 ZendriEvent::StatusCallback callback, ScriptLife life) {
    if (callback) {
        // Filing comes before sending, so an answer given during the call already finds this
        // listener.
        AddListenerCallback(key, WithLife(MakeCallMethodInfo<int32_t>(parse, std::move(callback)),
                                          std::move(life)));
    }
    SendOperation(method);
}

}  // namespace

void ZendriEvent::QueryBindRewardStatus(StatusCallback callback, ScriptLife life) {
    QueryStatus(EventCallback::BindRewardStatusCallback, "vrk_queryBindRewardStatus", &BindStatus,
                std::move(callback), std::move(life));
}

void ZendriEvent::ShowBindRewardView() {
    SendOperation("vrk_showBindRewardView");
}

void ZendriEvent::QueryVipRewardStatus(StatusCallback callback, ScriptLife life) {
    QueryStatus(EventCallback::VipRewardStatusCallback, "vrk_queryVipRewardStatus", &VipStatus,
                std::move(callback), std::move(life));
}

// An unset level is sent as a null value and an empty one as it is, unlike the zone id below.
void ZendriEvent::ShowVipRewardView(const std::optional<std::string>& vipLevel) {
    SendOperation("vrk_showVipRewardView",
                  ParamTable{{"vipLevel", vipLevel ? ParamValue(*vipLevel) : ParamValue()}});
}

void ZendriEvent::ShowRedeemCodeView(const std::optional<std::string>& zoneId) {
    // Testing for a value first keeps an unset id from being dereferenced.
    const bool given = zoneId && !zoneId->empty();
    SendOperation("vrk_showRedeemCodeView", ParamTable{{"zoneId", given ? *zoneId : "0"}});
}

void ZendriEvent::BindStatus(const ParamTable* info, int32_t& status) {
    status = ReadInt(Field(info, "status"));
}

void ZendriEvent::VipStatus(const ParamTable* info, int32_t& status) {
    status = ReadInt(Field(info, "status"));
}

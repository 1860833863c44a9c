/*
 * Makes one native call per method under a single module constant: the two layer calls send their
 * source as an integer, such as 2 for AdMob, and drop the reply, while IsInEurope reads "result"
 * from it.
 */
#include "sdk/modules/ZendriCMP.h"

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"

namespace Zendri::SDK {

namespace {

ParamTable Send(const char* method, ParamValue params = {}) {
    return NativeAgentManager::CallNative(Module::ZendriCMP, method, std::move(params));
}

ParamTable SourceParams(ModifySource source) {
    return ParamTable{{"source", static_cast<int32_t>(source)}};
}

}  // namespace

void ZendriCMP::ShowFirstLayer(ModifySource source) {
    Send("vrk_showFirstLayer", SourceParams(source));
}

void ZendriCMP::ShowSecondLayer(ModifySource source) {
    Send("vrk_showSecondLayer", SourceParams(source));
}

bool ZendriCMP::IsInEurope() {
    return ReadFlag(Send("vrk_isInEU")["result"]);
}

}  // namespace Zendri::SDK

#pragma once
// The scripts' store: a scene component, kept across scene loads, whose
// operations return unstarted tasks for starting the store, listing products
// and buying one. It also answers the platform side's request for business
// information through the script global "iapMgr_on_request_bizinfo", and
// turns payback status answers into message 33. Its type name for scene
// files is "IAPMgr". Main thread only.
//
// Task outputs are tables of the current script environment; without one the
// tasks end with no output.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/tasks/CSTab.h"
#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "native/LuaRef.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/ZDRPayInfo.h"
#include "sdk/modules/ZDRPurchaseState.h"

class IAPMgr : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "IAPMgr";

    // The component made last; null before one exists and after it is gone
    // (a reference that the engine's teardown also clears).
    static inline Orvel::Ref<IAPMgr> Instance;
    // Set by every store start answer, for the process.
    static inline bool HasInitialized = false;

    // Output: the start's success; true at once, with no request, once
    // started.
    std::shared_ptr<CSTab> TabInitialize(Zendri::SDK::ZDRPayChannel payChannel);
    // Output: {isSuccess, products = {[id] = {ProductId, Price, Currency,
    // Title, DisplayPrice}}}; the ids are the values of pidList's integer keys.
    std::shared_ptr<CSTab> TabRequestProductList(Lua::Table pidList);
    // Output: {state, message}.
    std::shared_ptr<CSTab> TabPurchase(std::shared_ptr<Zendri::SDK::ZDRPayInfo> payInfo);

    static std::shared_ptr<Zendri::SDK::ZDRPayInfo> CreatePayInfo(
        std::optional<std::string> productId, std::optional<std::string> sn, int64_t orderCreated,
        int32_t serverId, std::optional<std::string> gameUid, int32_t goodsId,
        std::optional<std::string> goodsAmount, std::optional<std::string> goodsDetail,
        Zendri::SDK::ZDRPayChannel payChannel, std::optional<std::string> bizInfo);
    // Adds the payback listener for as long as the given environment lives;
    // each call adds one more.
    static void RegisterPayBackCallBack(Zendri::SDK::ScriptLife life = {});
    static void QueryPaybackStatus();

    void Awake() override;
    void OnDestroy() override;
};

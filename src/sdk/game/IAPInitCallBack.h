#pragma once
// The store's listener made of two actions: the start's result, and the
// platform side asking for the game's business information.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "native/LuaRef.h"

#include "sdk/modules/IPaymentCallback.h"

class IAPInitCallBack final : public Zendri::SDK::IPaymentCallback {
public:
    IAPInitCallBack(std::function<void(bool)> initAction, std::function<void()> bizInfoAction)
        : initAction_(std::move(initAction)), bizInfoAction_(std::move(bizInfoAction)) {}
    // The scripts' form: either function may be nil.
    IAPInitCallBack(std::optional<Lua::Function> initAction,
                    std::optional<Lua::Function> bizInfoAction) {
        if (initAction) {
            auto fn = std::make_shared<const Lua::Function>(std::move(*initAction));
            initAction_ = [fn](bool isSuccess) { fn->Call(isSuccess); };
        }
        if (bizInfoAction) {
            auto fn = std::make_shared<const Lua::Function>(std::move(*bizInfoAction));
            bizInfoAction_ = [fn] { fn->Call(); };
        }
    }

    void OnInit(bool isSuccess) override {
        if (initAction_) initAction_(isSuccess);
    }
    void OnRequestBizInfo() override {
        if (bizInfoAction_) bizInfoAction_();
    }

private:
    std::function<void(bool)> initAction_;
    std::function<void()> bizInfoAction_;
};

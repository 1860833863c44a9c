#pragma once
#include <cstdint>

// The answer keys of the operations features.
struct EventCallback {
    EventCallback() = delete;

    static constexpr int32_t BindRewardStatusCallback = 4000;
    static constexpr int32_t VipRewardStatusCallback = 4001;
    static constexpr int32_t QueryPaybackStatusCallBack = 4002;
};

#pragma once
#include <cstdint>

#include "sdk/ZendriTool.h"

// The game's listener for the review prompt: it only logs the outcome.
class AppReviewCompletedImpl : public Zendri::SDK::ZendriTool::IAppReviewCompletedListener {
public:
    void OnSuccess() override;
    void OnFailure(int32_t errCode) override;
};

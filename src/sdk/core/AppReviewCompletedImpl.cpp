/*
 * Turns each outcome into one engine log line; the failure line carries errCode.
 */
#include "sdk/core/AppReviewCompletedImpl.h"

#include "engine/Debug.h"

void AppReviewCompletedImpl::OnSuccess() {
    Orvel::Debug::Log("打开成功");
}

void AppReviewCompletedImpl::OnFailure(int32_t errCode) {
    Orvel::Debug::LogFormat("失败,原因:{0}", errCode);
}

#pragma once
#include <string>

namespace Zendri::SDK {

// Hears whether one local notification was scheduled.
class AddLocalPushCompletionHandler {
public:
    virtual ~AddLocalPushCompletionHandler() = default;
    virtual void OnSuccess() = 0;
    virtual void OnError(const std::string& errMsg) = 0;
};

}  // namespace Zendri::SDK

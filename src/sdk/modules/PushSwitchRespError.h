#pragma once
#include <string>

namespace Zendri::SDK {

// Why the platform side could not read or set a push switch.
struct PushSwitchRespError {
    std::string errorCode;
    std::string errorMsg;
};

}  // namespace Zendri::SDK

#pragma once
#include <memory>

#include "platform/SdkBridge.h"

namespace Zendri::SDK {

// The platform bridge object of the callback-key transport.
class AndroidHelper {
public:
    AndroidHelper() = delete;

    // Made on the first read.
    static const std::shared_ptr<Platform::SdkBridge>& MainActivity();

    static inline std::shared_ptr<Platform::SdkBridge> ms_MainActivity;
};

}  // namespace Zendri::SDK

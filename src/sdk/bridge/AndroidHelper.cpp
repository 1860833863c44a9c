/*
 * Creates the bridge object when none is held, then returns the held pointer by reference.
 */
#include "sdk/bridge/AndroidHelper.h"

namespace Zendri::SDK {

const std::shared_ptr<Platform::SdkBridge>& AndroidHelper::MainActivity() {
    if (!ms_MainActivity) ms_MainActivity = std::make_shared<Platform::SdkBridge>();
    return ms_MainActivity;
}

}  // namespace Zendri::SDK

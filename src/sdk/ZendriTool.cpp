#include "sdk/ZendriTool.h"

#include "platform/SdkDeviceTool.h"

namespace Zendri::SDK {

// Answered by the platform's device tool directly until the SDK's JSON
// transport exists.
int64_t ZendriTool::GetAvailableDiskSpace() {
    return Platform::SdkDeviceTool::AvailableDiskSpace();
}

}  // namespace Zendri::SDK

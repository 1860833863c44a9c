#pragma once
#include <cstdint>

namespace Zendri::SDK {

// The SDK's device tools.
class ZendriTool {
public:
    ZendriTool() = delete;

    // Free disk space in the unit the SDK reports (MiB), carried as 64 bits so
    // large devices do not wrap; 0 when the SDK has no answer.
    static int64_t GetAvailableDiskSpace();
};

}  // namespace Zendri::SDK

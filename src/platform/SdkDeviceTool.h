#pragma once
// Stand-in for the platform SDK's device-tool module, until the SDK bridge
// arrives with its JSON transport: the answers its requests would carry.
#include <cstdint>
#include <optional>

namespace Platform {

class SdkDeviceTool {
public:
    SdkDeviceTool() = delete;

    // "vrk_getAvailableDiskSpace": free space of the persistent-data folder in
    // MiB (64-bit; devices with more than 2^31 MiB are not an error), 0 when
    // the folder cannot be asked about, as for an answer without a result.
    static int64_t AvailableDiskSpace();
    // Overrides the answer; std::nullopt measures again.
    static void SetAvailableDiskSpace(std::optional<int64_t> mebibytes);
};

}  // namespace Platform

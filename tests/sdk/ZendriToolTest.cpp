/*
 * Sets a disk space of 2^31 + 12345, more than a signed 32-bit integer can hold, and expects the
 * SDK getter to return it unchanged.
 */
#include "sdk/ZendriTool.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "platform/SdkDeviceTool.h"

namespace {

TEST(ZendriToolTest, AvailableDiskSpaceAbove32BitsArrivesWhole) {
    constexpr int64_t kLarge = (int64_t{1} << 31) + 12345;
    Platform::SdkDeviceTool::SetAvailableDiskSpace(kLarge);
    EXPECT_EQ(Zendri::SDK::ZendriTool::GetAvailableDiskSpace(), kLarge);
    Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
}

}  // namespace

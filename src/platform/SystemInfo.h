#pragma once
// What the device reports of its graphics hardware. The headless engine has
// no graphics device, so these are fixed texts that the host and tests can
// override. Safe from any thread.
#include <optional>
#include <string>

namespace Platform {

class SystemInfo {
public:
    SystemInfo() = delete;

    static std::string graphicsDeviceName();
    static std::string graphicsDeviceVersion();
    static std::string graphicsDeviceVendor();

    // std::nullopt goes back to the headless device's own text.
    static void SetGraphicsDevice(std::optional<std::string> name,
                                  std::optional<std::string> version,
                                  std::optional<std::string> vendor);
};

}  // namespace Platform

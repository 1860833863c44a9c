/*
 * Holds one process-wide record of optional graphics texts and answers each query with the stored
 * text, or with the query's own fixed text when none is set. Readers and the setter take the same
 * mutex, so a query never sees a half-written string.
 */
#include "platform/SystemInfo.h"

#include <mutex>
#include <utility>

namespace Platform {

namespace {

struct Device {
    std::mutex mutex;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> vendor;
};

Device& TheDevice() {
    static Device device;
    return device;
}

// The member pointer picks which field to read, so the getters share one locked path. The result
// is a copy made under the lock.
std::string Read(std::optional<std::string> Device::*field, const char* headless) {
    Device& device = TheDevice();
    std::lock_guard lock(device.mutex);
    const std::optional<std::string>& text = device.*field;
    return text ? *text : headless;
}

}  // namespace

std::string SystemInfo::graphicsDeviceName() {
    return Read(&Device::name, "Orvel Headless");
}

std::string SystemInfo::graphicsDeviceVersion() {
    return Read(&Device::version, "OpenGL ES 3.2 (headless)");
}

std::string SystemInfo::graphicsDeviceVendor() {
    return Read(&Device::vendor, "Orvel");
}

// Replaces all three fields under one lock; passing std::nullopt for one clears its earlier
// override.
void SystemInfo::SetGraphicsDevice(std::optional<std::string> name,
                                   std::optional<std::string> version,
                                   std::optional<std::string> vendor) {
    Device& device = TheDevice();
    std::lock_guard lock(device.mutex);
    device.name = std::move(name);
    device.version = std::move(version);
    device.vendor = std::move(vendor);
}

}  // namespace Platform

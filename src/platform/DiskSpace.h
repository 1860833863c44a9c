#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// Bytes an unprivileged writer can still use on the file system holding the
// folder; nothing when the folder cannot be asked about.
std::optional<int64_t> FreeDiskBytes(const std::string& folder);

}  // namespace Platform

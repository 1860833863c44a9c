/*
 * Keeps one process-wide state: a switch, a path and a permission. Initialize sets the switch from
 * the disk, and scripts or the host may change it later. Readers see it on only while the
 * permission holds as well.
 */
#include "files/dev/RemoteDebugUtils.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/AppPath.h"
#include "core/EnvConfig.h"
#include "engine/Application.h"

namespace {

struct OverrideState {
    bool enabled = false;
    std::string path = AppPath::persistentDataPath() + "/RemoteDebug/StreamingAssets";
    // Unset: the build decides.
    std::optional<bool> allowed;
};

OverrideState& State() {
    static OverrideState state;
    return state;
}

bool AllowedByDefault() {
    return !EnvConfig::IsRelease || Orvel::Application::isDebugBuild();
}

}  // namespace

void RemoteDebugUtils::Initialize() {
    std::error_code error;
    // With the error_code overload a missing or unreadable folder gives false instead of an
    // exception.
    State().enabled = std::filesystem::is_directory(State().path, error);
}

bool RemoteDebugUtils::bRemoteDebugEnabled() {
    return IsOverrideAllowed() && State().enabled;
}

void RemoteDebugUtils::SetRemoteDebugEnabled(bool enabled) {
    State().enabled = enabled;
}

const std::string& RemoteDebugUtils::RemoteDebugPath() {
    return State().path;
}

void RemoteDebugUtils::SetRemoteDebugPath(std::string path) {
    State().path = std::move(path);
}

bool RemoteDebugUtils::IsOverrideAllowed() {
    const auto& allowed = State().allowed;
    // Three cases: an explicit true or false wins, and unset falls back to the build.
    return allowed ? *allowed : AllowedByDefault();
}

void RemoteDebugUtils::SetOverrideAllowed(bool allowed) {
    State().allowed = allowed;
}

void RemoteDebugUtils::ResetForTests() {
    // The fresh state works out its path again.
    State() = OverrideState{};
}

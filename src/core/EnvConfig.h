#pragma once

// Switches fixed for this build.
class EnvConfig {
public:
    EnvConfig() = delete;

    static constexpr bool IsRelease = true;
    static constexpr bool EnableProductionHotUpdate = true;
};

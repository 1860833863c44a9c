#pragma once
// Every request the platform side receives, appended to a file as it arrives:
// one JSON line each, {"class", "method", "request", "frame"}, the request
// text as the bridge's log shows it (credential values masked).
#include <filesystem>
#include <string>

#include "platform/SdkSimulator.h"

class SdkRequestLog {
public:
    SdkRequestLog() = delete;

    // Opens the file for appending and starts logging; false with `error`
    // when it cannot be opened.
    static bool Start(const std::filesystem::path& file, std::string& error);

    // The line of one request received in `frame`, without its newline.
    static std::string Line(const Platform::SdkSimulator::Request& request, int32_t frame);
};

/*
 * Start opens the file and installs an observer, which passes each simulator request through Line
 * with the frame count at its arrival and appends the result.
 */
#include "game/SdkRequestLog.h"

#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Time.h"
#include "sdk/bridge/SDKLog.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool SdkRequestLog::Start(const std::filesystem::path& file, std::string& error) {
    std::FILE* opened = std::fopen(file.c_str(), "ab");
    if (!opened) {
        error = file.string() + ": cannot be opened for appending";
        return false;
    }
    // Shared so that copies of the observer hold one handle; the file closes when the last of them
    // goes.
    std::shared_ptr<std::FILE> out(opened, FileCloser());
    Platform::SdkSimulator::SetRequestObserver(
        [out](const Platform::SdkSimulator::Request& request) {
            const std::string line = Line(request, Orvel::Time::frameCount()) + "\n";
            // Flushed line by line: a run that ends badly keeps what it received.
            std::fwrite(line.data(), 1, line.size(), out.get());
            std::fflush(out.get());
        });
    return true;
}

std::string SdkRequestLog::Line(const Platform::SdkSimulator::Request& request, int32_t frame) {
    const nlohmann::ordered_json line = {
        {"class", request.className},
        {"method", request.methodName},
        {"request", Zendri::SDK::Log::SDKLog::MaskedText(request.text)},
        {"frame", frame},
    };
    // Indent -1 keeps the entry on one line. Invalid UTF-8 becomes U+FFFD, where the default
    // handler would throw inside the observer.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

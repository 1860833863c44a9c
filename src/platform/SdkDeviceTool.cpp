/*
 * Answers with the set value when there is one, else measures the persistent-data folder.
 */
#include "platform/SdkDeviceTool.h"

#include <mutex>

#include "engine/Application.h"
#include "platform/DiskSpace.h"

namespace Platform {

namespace {

struct Answer {
    std::mutex mutex;
    std::optional<int64_t> mebibytes;
};

Answer& TheAnswer() {
    static Answer answer;
    return answer;
}

}  // namespace

int64_t SdkDeviceTool::AvailableDiskSpace() {
    {
        // The lock covers only the override; the file system is asked after its release.
        Answer& answer = TheAnswer();
        std::lock_guard lock(answer.mutex);
        if (answer.mebibytes) return *answer.mebibytes;
    }
    const auto bytes = FreeDiskBytes(Orvel::Application::persistentDataPath());
    // Whole MiB, rounded down: 1,572,864 bytes give 1.
    return bytes ? *bytes / (int64_t{1} << 20) : 0;
}

void SdkDeviceTool::SetAvailableDiskSpace(std::optional<int64_t> mebibytes) {
    Answer& answer = TheAnswer();
    std::lock_guard lock(answer.mutex);
    answer.mebibytes = mebibytes;
}

}  // namespace Platform

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Debug.h"
#include "engine/Event.h"

namespace Orvel {

struct ApplicationSettings {
    std::string packagePath;         // the package content folder
    std::string persistentDataPath;  // the writable data folder
    bool isDebugBuild = false;
    std::string platform = "Android";
};

// Application-wide facts and events. Settings are read from any thread; the
// events are main-thread events. Engine::Reset clears the event listeners but
// keeps the settings and the log callbacks.
class Application {
public:
    using LogCallback = std::function<void(const std::string& message,
                                           const std::string& stackTrace, LogType type)>;

    Application() = delete;

    static void Configure(const ApplicationSettings& settings);
    static std::string streamingAssetsPath();
    static std::string persistentDataPath();
    static bool isDebugBuild();
    static std::string platform();
    // True until Engine::Quit; Engine::Reset makes it true again.
    static bool isPlaying();
    // Asks whoever drives the frames to quit after the current frame (the
    // driver calls Engine::Quit), with the process's exit status (0 to 255;
    // std::invalid_argument otherwise). Engine::Reset forgets the request.
    static void Quit(int32_t exitCode = 0);
    static bool isQuitRequested();
    // The status of the latest request; 0 without one.
    static int32_t quitExitCode();

    // Raised by Engine::SendLowMemory.
    static Event<>& lowMemory();
    // Raised by Engine::Quit after the behaviours heard OnApplicationQuit.
    static Event<>& quitting();

    // The callback runs on whatever thread logs, inside the log call. It may
    // log (that message goes to standard output only, so a callback that logs
    // cannot feed itself forever) or (un)subscribe itself; subscribing and
    // unsubscribing are safe from any thread. A call already running on another thread can still finish
    // after Remove returns.
    static int32_t AddLogMessageReceivedThreaded(LogCallback callback);
    static void RemoveLogMessageReceivedThreaded(int32_t id);

private:
    friend class Debug;
    friend class Engine;
    static void DeliverLog(const std::string& message, LogType type);
    static void SetPlaying(bool playing);
    static void ForgetQuitRequest();
};

}  // namespace Orvel

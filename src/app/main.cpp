// gamehost: boots a package folder headless and drives it frame by frame:
// the boot scene, the launch scene, the scripts, their restarts, their quit.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/Log.h"
#include "engine/Application.h"
#include "engine/AsyncOperation.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "files/FileUtils.h"
#include "files/dev/RemoteDebugUtils.h"
#include "game/GameComponents.h"
#include "game/MainScene.h"
#include "game/SdkAnswers.h"
#include "game/SdkRequestLog.h"
#include "game/gameFlowObject.h"
#include "native/NativeLibrary.h"
#include "sdk/ZendriTool.h"
#include "sdk/core/AnalyticsEcho.h"

namespace {

// Frames the launch scene's script environment gets to start in.
constexpr long kScriptStartFrames = 3;

constexpr const char* kUsage =
    "usage: gamehost --package DIR --data DIR [--frames N] [--fps N] [--allow-override on|off]\n"
    "                [--sdk-answers FILE] [--sdk-log FILE]\n"
    "\n"
    "Boots the package folder DIR headless and runs frames until the scripts quit.\n"
    "  --package DIR            the package content folder (scene files, scripts, files.dbx)\n"
    "  --data DIR               the persistent-data folder (made when missing): patches,\n"
    "                           step records, logs\n"
    "  --frames N               stop after N frames (default: run until the scripts quit)\n"
    "  --fps N                  frames per second of engine time, and of wall time when\n"
    "                           N > 0 (default: 30 fps of engine time, run as fast as possible)\n"
    "  --allow-override on|off  let files in DIR of --data replace the package's\n"
    "                           (default: the build's choice, off in a release build)\n"
    "  --sdk-answers FILE       what the simulated platform SDK answers, per class and\n"
    "                           method, and the events it sends (JSON; demo/README.md)\n"
    "  --sdk-log FILE           append every request the platform SDK receives to FILE,\n"
    "                           one JSON line each, credential values masked\n"
    "  --help                   this text\n"
    "The setting GAMEHOST_SCRIPT_KEY (environment) is the key the package's scripts are\n"
    "encoded with. Exit status: the scripts' own when they quit (0 unless they give one), 0\n"
    "when the frames ran out with the game running, 1 when the boot or the scripts' start\n"
    "failed or the frames ran out before the game ran (during a boot), 2 for a usage error.\n";

// Set by SIGINT / SIGTERM so the host quits cleanly between frames.
std::atomic<bool> g_stopRequested{false};

// Runs as a signal handler, so it does no more than set the atomic flag; RunFrames sees it before
// the next frame.
void RequestStop(int) { g_stopRequested = true; }

struct Options {
    std::string package;
    std::string data;
    long frames = -1;  // -1: run until interrupted
    int fps = 0;       // 0: as fast as possible
    // The developer override folder lets files in persistent data replace the
    // package's; unset means the build's default (off in a release build).
    std::optional<bool> allowOverride;
    // Empty means the option was not given, and main then skips the step; the same holds for
    // sdkLog.
    std::string sdkAnswers;
    std::string sdkLog;
    bool help = false;
};

// Prints the reason and the full usage to stderr and returns 2, the exit status main passes on for
// bad options, folders or SDK files.
int Usage(const std::string& why) {
    std::fprintf(stderr, "gamehost: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Accepts a whole number from 0 up and nothing after it: "30" gives 30, while "30x", "-1" and an
// empty text give no value.
std::optional<long> ParseCount(std::string_view text) {
    char* end = nullptr;
    // strtol needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good number
    // look too large.
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || value < 0 || errno == ERANGE) return std::nullopt;
    return value;
}

// On failure returns nothing and points error at a string literal, which stays valid after the
// return. When an option is repeated, the last value wins.
std::optional<Options> Parse(int argc, char** argv, const char*& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            // Returns at once, so help works without the required folders and whatever follows it
            // is not checked.
            options.help = true;
            return options;
        }
        // Every option past this point takes a value, so a last word without one is refused before
        // its name is even looked at.
        if (i + 1 >= argc) {
            error = "missing value after an option";
            return std::nullopt;
        }
        // The next word is taken as the value whatever it looks like: "--data --fps" sets data to
        // "--fps".
        const std::string_view value = argv[++i];
        if (flag == "--package") {
            options.package = value;
        } else if (flag == "--data") {
            options.data = value;
        } else if (flag == "--sdk-answers") {
            options.sdkAnswers = value;
        } else if (flag == "--sdk-log") {
            options.sdkLog = value;
        } else if (flag == "--allow-override") {
            if (value != "on" && value != "off") {
                error = "--allow-override takes on or off";
                return std::nullopt;
            }
            options.allowOverride = value == "on";
        } else if (flag == "--frames" || flag == "--fps") {
            const auto count = ParseCount(value);
            // A long can be wider than an int, so fps gets its own upper limit before the cast
            // below.
            if (!count || (flag == "--fps" && *count > std::numeric_limits<int>::max())) {
                error = "--frames and --fps take a whole number";
                return std::nullopt;
            }
            if (flag == "--frames") options.frames = *count;
            else options.fps = static_cast<int>(*count);
        } else {
            error = "unknown option";
            return std::nullopt;
        }
    }
    if (options.package.empty() || options.data.empty()) {
        error = "--package and --data are required";
        return std::nullopt;
    }
    return options;
}

// Needs both the flow object and its LuaGlobal, so it is false before the first start and again
// whenever either one is gone.
bool ScriptsRunning() {
    return gameFlowObject::Instance && gameFlowObject::Instance->LuaGlobal;
}

// Logs the reason, shuts the engine down and returns 1, so a caller can return its result directly
// as the exit status.
int Fail(const char* why) {
    Common::Log::Error(std::string("gamehost: ") + why);
    Orvel::Engine::Quit();
    return 1;
}

// The boot scene is loaded once, in the first frame; without it, or without
// its MainScene, nothing would ever boot and the frames would run forever.
const char* BootSceneFault(const Orvel::AsyncOperation& bootScene) {
    // While the load is still pending there is nothing to judge. Once it is done, a load error is
    // reported ahead of a missing MainScene, because a failed load also leaves the boot unstarted.
    if (!bootScene.isDone()) return nullptr;
    if (!bootScene.error().empty()) return "the boot scene cannot be loaded";
    if (MainScene::LastBootOutcome() == MainScene::BootOutcome::NotStarted)
        return "the boot scene holds no MainScene";
    return nullptr;
}

// Runs frames until the scripts ask to quit, the frames run out or a signal
// stops the host; judges the boot after every frame.
int RunFrames(const Options& options, const Orvel::AsyncOperation& bootScene) {
    // Engine time moves by a fixed step whatever a frame really takes: 50 fps gives 0.02 s, and 0
    // gives 1/30 s.
    const float dt = options.fps > 0 ? 1.0f / static_cast<float>(options.fps) : 1.0f / 30.0f;
    const auto frameTime = std::chrono::duration<float>(dt);
    long framesSinceLaunch = 0;
    // A negative limit never ends the loop. A limit of 0 runs no frame, so the check after the
    // loop fails unless a stop was asked for.
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        // Tested before the frame, so a quit asked for during one frame keeps the next from
        // running.
        if (g_stopRequested || Orvel::Application::isQuitRequested()) break;
        const auto begin = std::chrono::steady_clock::now();
        Orvel::Engine::RunFrame(dt);
        if (const char* fault = BootSceneFault(bootScene)) return Fail(fault);
        switch (MainScene::LastBootOutcome()) {
            case MainScene::BootOutcome::Failed:
                return Fail("the boot failed");
            case MainScene::BootOutcome::LaunchSceneLoaded:
                // A script error in main leaves the environment unstarted.
                if (!ScriptsRunning() && ++framesSinceLaunch > kScriptStartFrames)
                    return Fail("the scripts did not start");
                // Clearing the count gives a later script restart the full allowance again.
                if (ScriptsRunning()) framesSinceLaunch = 0;
                break;
            default:
                // Any other boot state starts the count afresh, so time spent booting is not held
                // against the scripts.
                framesSinceLaunch = 0;
                break;
        }
        if (options.fps > 0) std::this_thread::sleep_until(begin + frameTime);
    }
    // Read again after the loop, as the scripts may have asked to quit in the last allowed frame,
    // when the test at the loop's top no longer runs.
    const bool quitByScripts = Orvel::Application::isQuitRequested();
    // Only running out of frames can fail here; a quit by the scripts or a signal is a proper end
    // even during a boot.
    if (!quitByScripts && !g_stopRequested && !ScriptsRunning())
        return Fail("the game was not running when the frames ran out");
    Orvel::Engine::Quit();
    // The scripts' exit code counts only when they asked to quit; a signal or the frame limit
    // gives 0.
    return quitByScripts ? Orvel::Application::quitExitCode() : 0;
}

}  // namespace

// Checks all options and folders first, so a usage error returns before the engine is configured.
// Then come the package, the SDK side and the component registration, and last the request for the
// boot scene, which RunFrames carries out.
int main(int argc, char** argv) {
    const char* error = nullptr;
    const auto options = Parse(argc, argv, error);
    // Parse sets error on each path that returns nothing, so it is not null here.
    if (!options) return Usage(error);
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::error_code fsError;
    if (!std::filesystem::is_directory(options->package, fsError))
        return Usage("the package folder does not exist");
    // The returned bool is false for a folder that already exists, so success is judged by the
    // error code and a second look at the path.
    std::filesystem::create_directories(options->data, fsError);
    if (fsError || !std::filesystem::is_directory(options->data, fsError))
        return Usage("the data folder cannot be created");
    // The whole file is checked before the platform side takes any of it.
    std::optional<SdkAnswers> sdkAnswers;
    if (!options->sdkAnswers.empty()) {
        std::string why;
        sdkAnswers = SdkAnswers::Read(options->sdkAnswers, why);
        if (!sdkAnswers) return Usage("--sdk-answers " + why);
    }
    if (!options->sdkLog.empty()) {
        std::string why;
        if (!SdkRequestLog::Start(options->sdkLog, why)) return Usage("--sdk-log " + why);
    }

    // A variable that is set but empty counts as unset. The key is in place before any frame can
    // load a script.
    if (const char* key = std::getenv("GAMEHOST_SCRIPT_KEY"); key && *key) Native::SetScriptKey(key);
    // The engine holds the package folder; opening the package hands it to
    // the native reader before the boot scene's file is read.
    Orvel::Application::Configure({.packagePath = options->package, .persistentDataPath = options->data});
    Framework::FileUtils::Initialize();
    // Called only when the option was given, which leaves the build's default alone otherwise.
    if (options->allowOverride) RemoteDebugUtils::SetOverrideAllowed(*options->allowOverride);

    Zendri::SDK::AnalyticsEcho::Install();
    if (sdkAnswers) sdkAnswers->Apply();
    Framework::FileUtils::SetAvailableDiskSpaceQuery(
        &Zendri::SDK::ZendriTool::GetAvailableDiskSpace);
    RegisterGameComponents();
    UsePackageSceneFiles();
    const auto bootScene = Orvel::SceneManager::LoadSceneAsync(MainScene::kBootScene);
    // From here on an interrupt ends the loop between frames, and the engine is shut down in the
    // normal way.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    return RunFrames(*options, bootScene);
}

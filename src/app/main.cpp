// gamehost: boots a package folder headless and drives it frame by frame.
//   gamehost --package DIR --data DIR [--frames N] [--fps N] [--allow-override on|off]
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
#include "core/gameFlowObject.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/NativeLibrary.h"

namespace {

// The launch scene: one persistent object carrying the script environment.
constexpr const char* kLaunchScene = "Assets/Launch/LaunchScene.orvel";

// Set by SIGINT / SIGTERM so the host quits cleanly between frames.
std::atomic<bool> g_stopRequested{false};

void RequestStop(int) { g_stopRequested = true; }

struct Options {
    std::string package;
    std::string data;
    long frames = -1;  // -1: run until interrupted
    int fps = 0;       // 0: as fast as possible
    // The developer override folder lets files in persistent data replace the
    // package's; unset means the build's default (off in a release build).
    std::optional<bool> allowOverride;
};

int Usage(const char* why) {
    std::fprintf(stderr,
                 "gamehost: %s\nusage: gamehost --package DIR --data DIR [--frames N] [--fps N] "
                 "[--allow-override on|off]\n",
                 why);
    return 2;
}

std::optional<long> ParseCount(std::string_view text) {
    char* end = nullptr;
    const std::string copy(text);
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || value < 0 || errno == ERANGE) return std::nullopt;
    return value;
}

std::optional<Options> Parse(int argc, char** argv, const char*& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) {
            error = "missing value after an option";
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        if (flag == "--package") {
            options.package = value;
        } else if (flag == "--data") {
            options.data = value;
        } else if (flag == "--allow-override") {
            if (value != "on" && value != "off") {
                error = "--allow-override takes on or off";
                return std::nullopt;
            }
            options.allowOverride = value == "on";
        } else if (flag == "--frames" || flag == "--fps") {
            const auto count = ParseCount(value);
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

}  // namespace

int main(int argc, char** argv) {
    const char* error = nullptr;
    const auto options = Parse(argc, argv, error);
    if (!options) return Usage(error);
    std::error_code fsError;
    if (!std::filesystem::is_directory(options->package, fsError))
        return Usage("the package folder does not exist");
    std::filesystem::create_directories(options->data, fsError);
    if (fsError || !std::filesystem::is_directory(options->data, fsError))
        return Usage("the data folder cannot be created");

    if (const char* key = std::getenv("GAMEHOST_SCRIPT_KEY"); key && *key) Native::SetScriptKey(key);
    Orvel::Application::Configure({.packagePath = options->package, .persistentDataPath = options->data});
    Native::SetPackageRoot(options->package);
    if (options->allowOverride) RemoteDebugUtils::SetOverrideAllowed(*options->allowOverride);

    Orvel::SceneManager::RegisterSceneBuilder(kLaunchScene, [](Orvel::Scene&) {
        Orvel::GameObject::Create("gameFlowObject")->AddComponent<gameFlowObject>();
    });
    Orvel::SceneManager::LoadScene(kLaunchScene);

    const float dt = options->fps > 0 ? 1.0f / static_cast<float>(options->fps) : 1.0f / 30.0f;
    const auto frameTime = std::chrono::duration<float>(dt);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    for (long frame = 0; (options->frames < 0 || frame < options->frames) && !g_stopRequested; ++frame) {
        const auto begin = std::chrono::steady_clock::now();
        Orvel::Engine::RunFrame(dt);
        // The launch scene loads and the scripts start within the first frame.
        if (frame == 0 && !(gameFlowObject::Instance && gameFlowObject::Instance->LuaGlobal)) {
            Common::Log::Error("gamehost: the scripts did not start");
            Orvel::Engine::Quit();
            return 1;
        }
        if (options->fps > 0) std::this_thread::sleep_until(begin + frameTime);
    }
    Orvel::Engine::Quit();
    return 0;
}

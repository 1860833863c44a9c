/*
 * Reads the engine's folders on first use and keeps them in one function-local static.
 */
#include "core/AppPath.h"

#include "engine/Application.h"

AppPath::Folders AppPath::ReadFromEngine() {
    Folders folders;
    folders.streaming = Orvel::Application::streamingAssetsPath();
    folders.persistent = Orvel::Application::persistentDataPath();
    folders.update = folders.persistent + "/Hotfix/StreamingAssets";
    return folders;
}

AppPath::Folders& AppPath::Paths() {
    static Folders folders = ReadFromEngine();
    return folders;
}

void AppPath::RefillForTests() {
    // Assigns into the same static, so references handed out earlier stay valid and show the new
    // paths.
    Paths() = ReadFromEngine();
}

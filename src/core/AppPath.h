#pragma once
#include <string>

// The application's folders, read from the engine once at first use.
class AppPath {
public:
    AppPath() = delete;

    // Content packaged with the application.
    static const std::string& streamingAssetsPath() { return Paths().streaming; }
    // The application's persistent-data folder.
    static const std::string& persistentDataPath() { return Paths().persistent; }
    // The applied-patch folder: persistent + "/Hotfix/StreamingAssets".
    static const std::string& updatePersistentDataPath() { return Paths().update; }

    static const std::string& GetUpdateServerPersistentDataPath() {
        return updatePersistentDataPath();
    }

    // For tests only: reads the engine's folders again after they changed.
    static void RefillForTests();

private:
    struct Folders {
        std::string streaming;
        std::string persistent;
        std::string update;
    };

    static Folders ReadFromEngine();
    static Folders& Paths();
};

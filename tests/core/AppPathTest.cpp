/*
 * Checks that AppPath takes its folders from the engine's application settings, derives the patch
 * folder from the persistent one, and keeps what it read until RefillForTests is called.
 */
#include "core/AppPath.h"

#include <gtest/gtest.h>

#include "engine/Application.h"

namespace {

TEST(AppPath, FoldersComeFromTheEngineAndThePatchFolderHasNoTrailingSeparator) {
    Orvel::ApplicationSettings settings;
    settings.packagePath = "/data/app/package";
    settings.persistentDataPath = "/data/app/files";
    Orvel::Application::Configure(settings);
    // The refill must follow Configure, or paths read earlier in the process would still be
    // returned.
    AppPath::RefillForTests();

    EXPECT_EQ(AppPath::streamingAssetsPath(), "/data/app/package");
    EXPECT_EQ(AppPath::persistentDataPath(), "/data/app/files");
    EXPECT_EQ(AppPath::updatePersistentDataPath(), "/data/app/files/Hotfix/StreamingAssets");
    EXPECT_EQ(AppPath::GetUpdateServerPersistentDataPath(), AppPath::updatePersistentDataPath());
}

TEST(AppPath, ReadOnceUntilRefilled) {
    Orvel::ApplicationSettings settings;
    settings.persistentDataPath = "/first";
    Orvel::Application::Configure(settings);
    AppPath::RefillForTests();

    // The engine now reports another folder, but AppPath keeps answering with the first until the
    // refill.
    settings.persistentDataPath = "/second";
    Orvel::Application::Configure(settings);
    EXPECT_EQ(AppPath::persistentDataPath(), "/first");
    AppPath::RefillForTests();
    EXPECT_EQ(AppPath::updatePersistentDataPath(), "/second/Hotfix/StreamingAssets");
}

}  // namespace

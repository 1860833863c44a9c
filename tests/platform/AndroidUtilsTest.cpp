/*
 * Checks the Android helper classes against real folders on the host's disk. Each test gets its
 * own temporary tree, points the application's package and data paths at it, and then calls the
 * helpers through Java class handles or directly. Settings such as paths and disk figures are
 * process-wide, so the fixture resets them both before and after each test. The tests cover which
 * paths count as package files, passing the asset manager to a hook, disk space in bytes and in
 * mebibytes, and the recorded page and review calls.
 */
#include "platform/AndroidUtils.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "platform/DiskSpace.h"
#include "platform/SdkDeviceTool.h"

namespace {

namespace fs = std::filesystem;
using Platform::AndroidJavaClass;
using Platform::AndroidUtils;
using Platform::NativeAndroidUtils;

// A package folder and a data folder of the test's own, configured as the
// engine's; the plugin classes are reached as FileUtils reaches them.
class AndroidUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests within one process and the process id separates processes
        // running at the same time, so no two share a folder.
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("android-utils-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root / "package/LuaScripts");
        fs::create_directories(root / "data");
        std::ofstream(root / "package/LuaScripts/main.lua.bytes") << "return 1";
        // This file really exists next to the package folder, so a path that climbs out to it must
        // be refused for where it lies, not because nothing is there.
        std::ofstream(root / "outside.txt") << "not in the package";
        Orvel::Application::Configure({.packagePath = (root / "package").string(),
                                       .persistentDataPath = (root / "data").string()});
        AndroidUtils::ResetForTests();
        Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
    }
    void TearDown() override {
        AndroidUtils::ResetForTests();
        Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
        Orvel::Application::Configure({});
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    // Both handles are made when the fixture is constructed, before SetUp runs, so these classes
    // must already be registered by then. The paths are configured later, which works because the
    // calls read them when made.
    const AndroidJavaClass utils{AndroidUtils::kClassName};
    const AndroidJavaClass native{NativeAndroidUtils::kClassName};
};

TEST_F(AndroidUtilsTest, IsFileExistsAnswersOnlyForFilesInsideThePackage) {
    struct Case {
        std::string name;
        bool exists;
    };
    // "LuaScripts/../../outside.txt" goes down one level and up two, ending at the real file
    // beside the package. In the last entry the length 27 is the 25 characters of the valid path
    // plus a zero byte and an x; without the explicit length the string would end at the zero byte
    // and name the existing file.
    const Case cases[] = {
        {"LuaScripts/main.lua.bytes", true},
        {"LuaScripts/missing.lua.bytes", false},
        {"LuaScripts", false},  // a folder is not a file
        {"", false},
        {"../outside.txt", false},
        {"LuaScripts/../../outside.txt", false},
        {(root / "outside.txt").string(), false},  // absolute
        {"LuaScripts\\main.lua.bytes", false},
        {std::string("LuaScripts/main.lua.bytes\0x", 27), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utils.CallStatic<bool>("IsFileExists", c.name), c.exists) << c.name;
}

TEST_F(AndroidUtilsTest, ThePackageFolderCanBeMovedAndTheAssetManagerReadsIt) {
    // With the package folder moved up to root, the same outside.txt that was refused before now
    // lies inside it. The handle was made earlier, so this also shows that the path is not fixed
    // at construction.
    Orvel::Application::Configure(
        {.packagePath = root.string(), .persistentDataPath = (root / "data").string()});
    EXPECT_TRUE(utils.CallStatic<bool>("IsFileExists", "outside.txt"));
    const auto manager = utils.CallStatic<std::shared_ptr<Platform::AssetManager>>("assetManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->PackageFolder(), root.string());

    Orvel::Application::Configure({.packagePath = (root / "package").string(),
                                   .persistentDataPath = (root / "data").string()});
    // A manager fetched after the second Configure reports the new folder, so the answer must not
    // be cached from the first call.
    EXPECT_EQ(
        utils.CallStatic<std::shared_ptr<Platform::AssetManager>>("assetManager")->PackageFolder(),
        (root / "package").string());
}

TEST_F(AndroidUtilsTest, SetAssetManagerHandsTheManagerToTheHostsHook) {
    std::string handedOver;
    NativeAndroidUtils::SetAssetManagerHook(
        [&](const Platform::AssetManager& manager) { handedOver = manager.PackageFolder(); });
    // The manager travels as a plain object reference from one class to the other, and the hook
    // runs during this call, so handedOver is filled by the next line.
    native.CallStatic("SetAssetManager", utils.CallStatic<Platform::JavaObjectRef>("assetManager"));
    EXPECT_EQ(handedOver, (root / "package").string());

    // An empty reference and a value that is not an object both raise a JavaException.
    EXPECT_THROW(native.CallStatic("SetAssetManager", Platform::JavaObjectRef()),
                 Platform::JavaException);
    EXPECT_THROW(native.CallStatic("SetAssetManager", "a text"), Platform::JavaException);
}

TEST_F(AndroidUtilsTest, FreeDiskSpaceIsMeasuredOrSetAndCarries64Bits) {
    const int64_t measured = utils.CallStatic<int64_t>("GetFreeDiskSpace");
    EXPECT_GT(measured, 0);

    constexpr int64_t kLarge = int64_t{5} << 40;  // 5 TiB, far above 2^31
    AndroidUtils::SetFreeDiskSpace(kLarge);
    EXPECT_EQ(utils.CallStatic<int64_t>("GetFreeDiskSpace"), kLarge);

    // Clearing the set figure comes first, so that the next call measures the disk again. The
    // folder is never created, and a failed measurement raises an exception instead of answering a
    // number.
    AndroidUtils::SetFreeDiskSpace(std::nullopt);
    AndroidUtils::SetDataFolder((root / "missing").string());
    EXPECT_THROW(utils.CallStatic<int64_t>("GetFreeDiskSpace"), Platform::JavaException);
}

TEST_F(AndroidUtilsTest, SocialPageAndReviewFlowAreRecorded) {
    EXPECT_TRUE(utils.CallStatic<bool>("startFaceBook", "https://example.com/page"));
    utils.CallStatic("startReviewFlow");
    utils.CallStatic("startReviewFlow");
    EXPECT_EQ(AndroidUtils::OpenedFaceBookPages(),
              std::vector<std::string>{"https://example.com/page"});
    // Every start is counted, repeats included; the exact 2 relies on the reset in SetUp.
    EXPECT_EQ(AndroidUtils::ReviewFlowsStarted(), 2);
}

TEST_F(AndroidUtilsTest, TheSdkDeviceToolAnswersInMebibytesAbove32Bits) {
    const auto bytes = Platform::FreeDiskBytes((root / "data").string());
    ASSERT_TRUE(bytes.has_value());
    // Other writers on the disk may change the figure between the two looks.
    EXPECT_NEAR(static_cast<double>(Platform::SdkDeviceTool::AvailableDiskSpace()),
                static_cast<double>(*bytes >> 20), 1024.0);

    // 3 << 31 is 6442450944, above the 4294967296 that 32 bits can count, so a narrowed result
    // would differ.
    constexpr int64_t kLarge = int64_t{3} << 31;
    Platform::SdkDeviceTool::SetAvailableDiskSpace(kLarge);
    EXPECT_EQ(Platform::SdkDeviceTool::AvailableDiskSpace(), kLarge);

    // The set figure must go before the path is changed, or it would still be answered. Unlike
    // GetFreeDiskSpace, which throws for a missing folder, this tool answers 0, so callers cannot
    // tell a failed measurement from a full disk.
    Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
    Orvel::Application::Configure(
        {.packagePath = "", .persistentDataPath = (root / "gone").string()});
    EXPECT_EQ(Platform::SdkDeviceTool::AvailableDiskSpace(), 0) << "no answer reads as 0";
}

}  // namespace

/*
 * Checks when a folder below the persistent data may override the packaged assets: it must exist,
 * and the build or the host must allow it. Application, AppPath and RemoteDebugUtils hold
 * process-wide state, so the fixture saves the settings, points them at a scratch folder and
 * resets the cached paths around each test. The later tests go through Lua and show that scripts
 * can steer the feature but not get past the host's refusal.
 */
#include "files/dev/RemoteDebugUtils.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/AppPath.h"
#include "core/ScriptBindings.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/ScratchDir.h"
#include "files/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaError.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own persistent-data folder and a build flavour; the
// engine's settings are put back afterwards.
class RemoteDebugUtilsTest : public ::testing::Test {
protected:
    // The settings are saved before Configure replaces them; Configure also takes the platform
    // from saved_, so the order matters.
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        saved_ = {Orvel::Application::streamingAssetsPath(),
                  Orvel::Application::persistentDataPath(), Orvel::Application::isDebugBuild(),
                  Orvel::Application::platform()};
        Configure(false);
    }
    // The settings go back first, so that the paths are refilled from the restored values and not
    // from the scratch folder.
    void TearDown() override {
        Orvel::Application::Configure(saved_);
        AppPath::RefillForTests();
        RemoteDebugUtils::ResetForTests();
    }

    // ResetForTests is needed because the override folder stays fixed once it has been read, and a
    // path from an earlier configuration would remain. It also drops the host's setting, so call
    // this before SetOverrideAllowed.
    void Configure(bool debugBuild) {
        Orvel::Application::Configure(
            {dir_ / "package", dir_ / "data", debugBuild, saved_.platform});
        AppPath::RefillForTests();
        RemoteDebugUtils::ResetForTests();
    }
    std::string OverrideFolder() const { return dir_ / "data/RemoteDebug/StreamingAssets"; }
    // Not part of SetUp, because several tests depend on the folder being absent.
    void MakeOverrideFolder() const { fs::create_directories(OverrideFolder()); }

    ScratchDir dir_{"remote-debug"};
    Orvel::ApplicationSettings saved_;
};

TEST_F(RemoteDebugUtilsTest, FolderIsBelowPersistentDataAndFixedAtFirstUse) {
    EXPECT_EQ(RemoteDebugUtils::RemoteDebugPath(), OverrideFolder());
    EXPECT_FALSE(RemoteDebugUtils::bRemoteDebugEnabled());

    // Bypasses the fixture's Configure on purpose: that would reset the remembered path, while
    // here the path has to survive a change of the data folder.
    Orvel::Application::Configure({dir_ / "package", dir_ / "other", false, saved_.platform});
    AppPath::RefillForTests();
    EXPECT_EQ(RemoteDebugUtils::RemoteDebugPath(), OverrideFolder());
}

// One row of the switch table: build flavour, host setting and folder go in, and `enabled` is the
// expected outcome.
struct SwitchCase {
    const char* name;
    bool debugBuild;
    std::optional<bool> allowed;  // the host's setting; unset = the build's default
    bool folder;
    bool enabled;
};

class RemoteDebugSwitch : public RemoteDebugUtilsTest,
                          public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RemoteDebugSwitch, InitializeHonoursTheFolderOnlyWhereAllowed) {
    const SwitchCase& c = GetParam();
    // SetUp has already configured a release build, so the row's flavour has to be applied again
    // before its host setting.
    Configure(c.debugBuild);
    if (c.allowed) RemoteDebugUtils::SetOverrideAllowed(*c.allowed);
    if (c.folder) MakeOverrideFolder();

    RemoteDebugUtils::Initialize();

    // The host's setting wins over the build's default. DevelopmentRefusedByHost has debugBuild
    // true and allowed false, so value_or gives false and the existing folder is ignored.
    EXPECT_EQ(RemoteDebugUtils::IsOverrideAllowed(), c.allowed.value_or(c.debugBuild));
    EXPECT_EQ(RemoteDebugUtils::bRemoteDebugEnabled(), c.enabled);
}

// An empty {} leaves the host's setting unset. The rows' names become test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Builds, RemoteDebugSwitch,
    ::testing::Values(SwitchCase{"DevelopmentWithFolder", true, {}, true, true},
                      SwitchCase{"DevelopmentWithoutFolder", true, {}, false, false},
                      SwitchCase{"ReleaseWithFolder", false, {}, true, false},
                      SwitchCase{"ReleaseAllowedByHost", false, true, true, true},
                      SwitchCase{"DevelopmentRefusedByHost", true, false, true, false},
                      SwitchCase{"ReleaseAllowedWithoutFolder", false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteDebugUtilsTest, EveryInitializeLooksAgain) {
    RemoteDebugUtils::SetOverrideAllowed(true);
    MakeOverrideFolder();
    RemoteDebugUtils::Initialize();
    ASSERT_TRUE(RemoteDebugUtils::bRemoteDebugEnabled());

    // The flag is on at this point, so the second Initialize has to turn it off rather than merely
    // leave it unset.
    fs::remove_all(OverrideFolder());
    RemoteDebugUtils::Initialize();
    EXPECT_FALSE(RemoteDebugUtils::bRemoteDebugEnabled());
}

TEST_F(RemoteDebugUtilsTest, AFileInPlaceOfTheFolderIsNoOverride) {
    RemoteDebugUtils::SetOverrideAllowed(true);
    // The path exists but is a file, so a check for mere existence would wrongly enable the
    // override.
    dir_.Write("data/RemoteDebug/StreamingAssets", "not a folder");
    RemoteDebugUtils::Initialize();
    EXPECT_FALSE(RemoteDebugUtils::bRemoteDebugEnabled());
}

TEST_F(RemoteDebugUtilsTest, InitializeLooksAtTheAssignedPath) {
    RemoteDebugUtils::SetOverrideAllowed(true);
    // The default folder is not created here, so the flag can only come from the assigned one.
    RemoteDebugUtils::SetRemoteDebugPath(dir_.Folder("elsewhere"));
    RemoteDebugUtils::Initialize();
    EXPECT_TRUE(RemoteDebugUtils::bRemoteDebugEnabled());
}

TEST_F(RemoteDebugUtilsTest, WithdrawingTheSettingTurnsAnEnabledFolderOff) {
    RemoteDebugUtils::SetOverrideAllowed(true);
    MakeOverrideFolder();
    RemoteDebugUtils::Initialize();
    ASSERT_TRUE(RemoteDebugUtils::bRemoteDebugEnabled());

    // No Initialize follows: taking the permission away has to show at the next read, with the
    // folder still in place.
    RemoteDebugUtils::SetOverrideAllowed(false);
    EXPECT_FALSE(RemoteDebugUtils::bRemoteDebugEnabled());
}

class RemoteDebugScriptTest : public RemoteDebugUtilsTest {
protected:
    void SetUp() override {
        RemoteDebugUtilsTest::SetUp();
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterFilesBindings);
    }
    void TearDown() override {
        // Lua goes first, while the settings its bindings work on are still those of the test.
        env_.Dispose();
        RemoteDebugUtilsTest::TearDown();
    }
    // Takes a bare expression, without `return`, and passes its value through the Lua global
    // `result`.
    template <class T>
    T Eval(const std::string& expression) {
        env_.DoString("result = " + expression);
        return env_.GetGlobal<T>("result");
    }

    Lua::Env env_;
};

TEST_F(RemoteDebugScriptTest, ScriptsReadAndAssignBothFields) {
    // The fixture's release build refuses overrides by default, and the assignment below would
    // then have no effect.
    RemoteDebugUtils::SetOverrideAllowed(true);
    EXPECT_EQ(Eval<std::string>("Host.RemoteDebugUtils.RemoteDebugPath"), OverrideFolder());
    EXPECT_FALSE(Eval<bool>("Host.RemoteDebugUtils.bRemoteDebugEnabled"));

    // No folder exists yet, so a script's direct assignment counts without one as long as
    // overrides are allowed.
    env_.DoString("Host.RemoteDebugUtils.bRemoteDebugEnabled = true");
    EXPECT_TRUE(RemoteDebugUtils::bRemoteDebugEnabled());

    const std::string other = dir_.Folder("other");
    // Handed over as a global, so the path needs no quoting inside the script text.
    env_.SetGlobal("other", other);
    // The flag is cleared first, so its being true afterwards proves that Initialize found the
    // newly assigned folder. The trailing spaces keep the joined Lua statements apart.
    env_.DoString(
        "Host.RemoteDebugUtils.RemoteDebugPath = other "
        "Host.RemoteDebugUtils.bRemoteDebugEnabled = false "
        "Host.RemoteDebugUtils.Initialize()");
    EXPECT_EQ(RemoteDebugUtils::RemoteDebugPath(), other);
    EXPECT_TRUE(Eval<bool>("Host.RemoteDebugUtils.bRemoteDebugEnabled"));
}

TEST_F(RemoteDebugScriptTest, ScriptsCannotEnableOverridesTheHostRefuses) {
    RemoteDebugUtils::SetOverrideAllowed(false);
    // The folder is there, so the host's refusal is the only thing that keeps both Initialize and
    // the direct assignment from enabling it.
    MakeOverrideFolder();
    env_.DoString(
        "Host.RemoteDebugUtils.Initialize() "
        "Host.RemoteDebugUtils.bRemoteDebugEnabled = true");
    EXPECT_FALSE(Eval<bool>("Host.RemoteDebugUtils.bRemoteDebugEnabled"));
    EXPECT_FALSE(RemoteDebugUtils::bRemoteDebugEnabled());
    // The setting itself is not the scripts' to change.
    EXPECT_TRUE(Eval<bool>("Host.RemoteDebugUtils.SetOverrideAllowed == nil"));
}

}  // namespace

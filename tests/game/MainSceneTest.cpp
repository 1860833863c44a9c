// The boot routine on both of its paths, driven through the boot scene file
// of a package, as the engine loads it at program start and at every restart.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/DebugConsole.h"
#include "engine/GameObject.h"
#include "engine/QualitySettings.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/WorkerPool.h"
#include "engine/addressables/Addressables.h"
#include "files/AssetPackageFixture.h"
#include "files/assets/AddressableMgr.h"
#include "game/GameComponents.h"
#include "game/GameFlowFixture.h"
#include "game/MainScene.h"
#include "game/gameFlowObject.h"
#include "graphics/GameLaunchVideoPlayer.h"

namespace {

using Orvel::AddressableAssets::Addressables;

constexpr const char* kBootSceneFile = R"({"name": "MainScene", "roots": [
    {"name": "DebugConsole", "components": [{"type": "DebugConsole"}]},
    {"name": "MainScene", "components": [{"type": "MainScene"}]}]})";
constexpr const char* kLaunchSceneFile = R"({"name": "LaunchScene", "roots": [
    {"name": "gameFlowObject", "components": [{"type": "gameFlowObject"}]}]})";

const std::vector<std::string> kFirstLaunch = {"10113012", "10113014", "10113015", "10113016",
                                               "10113017"};
const std::vector<std::string> kReEntry = {"10113012", "10113013", "10113014",
                                           "10113015", "10113016", "10113017"};

// A manager of the finished game that a re-entry must purge.
class LeftoverManager : public Singleton<LeftoverManager> {};

class BootTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        MainScene::IsGameLaunchFirst = true;
        AddressableMgr::Instance()->UnInit();
        RegisterGameComponents();
        UsePackageSceneFiles();
        Script("main", "function HostCallLuaUpdate(dt) end");
        FileSystemFixture::Write(files_->package(), MainScene::kBootScene, kBootSceneFile);
        Add(MainScene::kLaunchVideo, "not decoded");
        assets_ = std::make_unique<AssetPackage>(*files_);
        assets_->AddBundle("launch.bundle", {{"launch.orvel", kLaunchSceneFile},
                                            {"high.pipeline.json", R"({"renderScale": 1})"}});
        assets_->assets = {
            {MainScene::kLaunchSceneAddress, "Scene", "launch.bundle", "launch.orvel"},
            {MainScene::kPipelineAddress, "RenderPipelineAsset", "launch.bundle",
             "high.pipeline.json"},
        };
        assets_->WriteCatalog();
        for (const auto& row : assets_->Rows()) rows_.push_back(row);
    }
    void TearDown() override {
        GameLaunchVideoPlayer::StaticQuit();
        GameFlowTest::TearDown();
        Orvel::SceneManager::SetSceneFileReader({});
        AddressableMgr::Instance()->UnInit();
        MainScene::IsGameLaunchFirst = true;
    }

    // Loads the boot scene and runs frames until its routine has ended.
    void Boot() {
        Orvel::SceneManager::LoadScene(MainScene::kBootScene);
        RunBoot();
    }
    // Worker results (the crash-report client's check) are waited for, so
    // the frame count does not depend on the machine's speed.
    static void RunBoot() {
        Frames(1);
        for (int i = 0; i < 200 && MainScene::LastBootOutcome() == MainScene::BootOutcome::Running;
             ++i) {
            Orvel::WorkerPool::WaitIdle();
            Frames(1);
        }
        Frames(2);  // the launch scene's component starts
    }

    static std::vector<std::string> BootSceneEvents() {
        std::vector<std::string> events;
        for (const auto& e : BootEvents())
            if (e.rfind("1011301", 0) == 0) events.push_back(e);
        return events;
    }
    static bool HasPersistentRoot(const std::string& name) {
        const auto& roots = Orvel::SceneManager::GetPersistentScene().GetRootGameObjects();
        return std::any_of(roots.begin(), roots.end(),
                           [&](Orvel::GameObject* obj) { return obj->GetName() == name; });
    }
    static Orvel::GameObject* Persistent(const std::string& name) {
        Orvel::GameObject* obj = Orvel::GameObject::Create(name);
        Orvel::SceneManager::DontDestroyOnLoad(obj);
        return obj;
    }

    void BootWithoutFileSystem(bool first);

    std::unique_ptr<AssetPackage> assets_;
};

TEST_F(BootTest, FirstLaunchReportsItsEventsAndStartsTheScripts) {
    WriteCatalogue();
    Orvel::SceneManager::LoadScene(MainScene::kBootScene);
    // While the boot waits for the video, the high-quality pipeline is active.
    for (int i = 0; i < 100 && BootSceneEvents().size() < 3; ++i) {
        Orvel::WorkerPool::WaitIdle();
        Frames(1);
    }
    ASSERT_NE(Orvel::GraphicsSettings::renderPipelineAsset(), nullptr);
    EXPECT_EQ(Orvel::QualitySettings::renderPipeline(), Orvel::GraphicsSettings::renderPipelineAsset());
    EXPECT_EQ(Orvel::GraphicsSettings::renderPipelineAsset()->GetName(), "high");
    RunBoot();
    EXPECT_EQ(BootSceneEvents(), kFirstLaunch);
    EXPECT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
    EXPECT_FALSE(MainScene::IsGameLaunchFirst);
    EXPECT_TRUE(Logged("MainScene Awake IsGameLaunchFirst"));
    ASSERT_NE(gameFlowObject::Instance, nullptr);
    EXPECT_NE(gameFlowObject::Instance->LuaGlobal, nullptr);
    // The launch video plays, and the script start follows the boot.
    EXPECT_TRUE(GameLaunchVideoPlayer::Instance()->isPlaying());
    const auto all = BootEvents();
    EXPECT_NE(std::find(all.begin(), all.end(), "10113039"), all.end());
    // The boot scene went with the launch scene; the pipeline's handle was given back.
    EXPECT_FALSE(Orvel::GameObject::Find("MainScene"));
    // A release build: the console the boot scene carries is switched off
    // and kept in the persistent scene.
    ASSERT_TRUE(HasPersistentRoot(Orvel::DebugConsole::kObjectName));
    const auto* console = Orvel::GameObject::Find(Orvel::DebugConsole::kObjectName)
                              ->GetComponent<Orvel::DebugConsole>();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->enabled());
    EXPECT_EQ(Addressables::BundleReferenceCount("launch.bundle"), 1);  // the launch scene's
}

TEST_F(BootTest, ReEntryKeepsTheNamedObjectsAndPurgesTheRest) {
    WriteCatalogue();
    Boot();
    for (const std::string& name : MainScene::KeptPersistentObjects())
        if (!HasPersistentRoot(name)) Persistent(name);
    Persistent("FinishedGameObject");
    Singleton<LeftoverManager>::Instance();
    const auto before = BootEvents().size();

    const Orvel::Ref<gameFlowObject> oldFlow(gameFlowObject::Instance);
    oldFlow->GotoUpdateScene();
    RunBoot();

    const auto all = BootEvents();
    std::vector<std::string> reEntry;
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].rfind("1011301", 0) == 0) reEntry.push_back(all[i]);
    EXPECT_EQ(reEntry, kReEntry);
    for (const std::string& name : MainScene::KeptPersistentObjects())
        EXPECT_TRUE(HasPersistentRoot(name)) << name;
    EXPECT_FALSE(HasPersistentRoot("FinishedGameObject"));
    EXPECT_FALSE(Singleton<LeftoverManager>::HasInstance());
    // A fresh environment runs the scripts again.
    ASSERT_NE(gameFlowObject::Instance, nullptr);
    EXPECT_TRUE(Orvel::IsNull(oldFlow));
    EXPECT_NE(gameFlowObject::Instance->LuaGlobal, nullptr);
    EXPECT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
}

// The boot gives its handle of the pipeline back; the settings still hold
// the pipeline, through the boot and through a restart's catalog rebuild.
TEST_F(BootTest, TheHighQualityPipelineOutlivesTheBootAndARestart) {
    WriteCatalogue();
    Boot();
    ASSERT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
    const Orvel::Ref<Orvel::RenderPipelineAsset> pipeline =
        Orvel::GraphicsSettings::renderPipelineAsset();
    ASSERT_FALSE(pipeline.IsNull());
    EXPECT_EQ(pipeline->GetName(), "high");
    EXPECT_EQ(Orvel::QualitySettings::renderPipeline(), pipeline.Get());

    gameFlowObject::Instance->GotoUpdateScene();
    RunBoot();
    ASSERT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
    EXPECT_FALSE(pipeline.IsNull());
    EXPECT_EQ(Orvel::GraphicsSettings::renderPipelineAsset(), pipeline.Get());
    EXPECT_EQ(Orvel::QualitySettings::renderPipeline(), pipeline.Get());
}

struct RepeatedRestartCase {
    const char* name;
    const char* main;  // restarts once the test sets the global `restart`
    friend void PrintTo(const RepeatedRestartCase& c, std::ostream* os) { *os << c.name; }
};

class RepeatedRestartTest : public BootTest,
                            public ::testing::WithParamInterface<RepeatedRestartCase> {};

// However often the scripts ask while a restart is pending, the boot scene
// loads once and the re-entry boots the game.
TEST_P(RepeatedRestartTest, IsOneRestart) {
    std::erase_if(
        rows_, [](const CatalogueRow& row) { return row.name == "LuaScripts/Lua/main.lua.bytes"; });
    Script("main", GetParam().main);
    WriteCatalogue();
    Boot();
    ASSERT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
    const auto before = BootEvents().size();
    const Orvel::Ref<gameFlowObject> oldFlow(gameFlowObject::Instance);

    Env().DoString("restart = true");
    for (int i = 0; i < 20 && MainScene::LastBootOutcome() != MainScene::BootOutcome::Running; ++i)
        Frames(1);
    RunBoot();
    Frames(5);  // later asks of the old scripts, had they any effect, would show now

    const auto all = BootEvents();
    std::vector<std::string> reEntry;
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].rfind("1011301", 0) == 0) reEntry.push_back(all[i]);
    EXPECT_EQ(reEntry, kReEntry);
    EXPECT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
    EXPECT_FALSE(log.HasError("MainScene boot failed"));
    EXPECT_TRUE(Orvel::IsNull(oldFlow));
    ASSERT_NE(gameFlowObject::Instance, nullptr);
    EXPECT_NE(gameFlowObject::Instance->LuaGlobal, nullptr);
    EXPECT_EQ(Lines(Orvel::LogType::Warning, "GotoUpdateScene").size(), 1u);
}

constexpr const char* kTwiceInOneFrame = R"(
    function HostCallLuaUpdate(dt)
        if not restart then return end
        restart = false
        Host.gameFlowObject.Instance:GotoUpdateScene()
        Host.gameFlowObject.Instance:GotoUpdateScene()
    end)";
// The scripts wind down over a few polls and ask again every frame, after
// the updates too, until the component is gone.
constexpr const char* kEveryFrame = R"(
    polls = 0
    function isGameFlowRunning()
        if not restart then return false end
        polls = polls + 1
        return polls < 4
    end
    function HostCallLuaUpdate(dt)
        if restart then Host.gameFlowObject.Instance:GotoUpdateScene() end
    end
    function HostCallLuaLateUpdate(dt)
        if restart then Host.gameFlowObject.Instance:GotoUpdateScene() end
    end)";

INSTANTIATE_TEST_SUITE_P(Scripts, RepeatedRestartTest,
                         ::testing::Values(RepeatedRestartCase{"TwiceInOneFrame", kTwiceInOneFrame},
                                           RepeatedRestartCase{"EveryFrame", kEveryFrame}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scripts stopped the launch video and paused the game before the
// restart: the boot's video wait still ends at its time-out.
TEST_F(BootTest, ReEntryFromAPausedGameWithoutItsVideoStillLoadsTheLaunchScene) {
    WriteCatalogue();
    Boot();
    GameLaunchVideoPlayer::Instance()->StopPlayVideo();
    Orvel::Time::SetTimeScale(0);
    gameFlowObject::Instance->GotoUpdateScene();
    RunBoot();
    EXPECT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::LaunchSceneLoaded);
    ASSERT_NE(gameFlowObject::Instance, nullptr);
    EXPECT_FALSE(GameLaunchVideoPlayer::Instance()->isPlaying());
}

TEST_F(BootTest, ReEntryWithoutAGameDestroysNothingAndStillPurges) {
    WriteCatalogue();
    MainScene::IsGameLaunchFirst = false;
    Persistent("Stray");
    Singleton<LeftoverManager>::Instance();
    Boot();
    EXPECT_TRUE(HasPersistentRoot("Stray"));
    EXPECT_FALSE(Singleton<LeftoverManager>::HasInstance());
    EXPECT_EQ(BootSceneEvents(), kReEntry);
}

// No file catalogue in the package: the file system cannot start.
void BootTest::BootWithoutFileSystem(bool first) {
    MainScene::IsGameLaunchFirst = first;
    Singleton<LeftoverManager>::Instance();
    Boot();
    EXPECT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::Failed);
    EXPECT_TRUE(log.HasError("FileSystem.Instance.Initialize failed！！"));
    const std::vector<std::string> expected =
        first ? std::vector<std::string>{"10113012", "10113014"}
              : std::vector<std::string>{"10113012", "10113013", "10113014"};
    EXPECT_EQ(BootSceneEvents(), expected);
    // Re-entry purged the singletons before the file system failed.
    EXPECT_EQ(Singleton<LeftoverManager>::HasInstance(), first);
    // The boot scene stays; no script environment came.
    EXPECT_TRUE(Orvel::GameObject::Find("MainScene"));
    EXPECT_EQ(gameFlowObject::Instance, nullptr);
    EXPECT_EQ(MainScene::IsGameLaunchFirst, first);
}

TEST_F(BootTest, AFileSystemFailureEndsTheFirstLaunch) {
    BootWithoutFileSystem(true);
}

TEST_F(BootTest, AFileSystemFailureEndsTheReEntry) {
    BootWithoutFileSystem(false);
}

TEST_F(BootTest, AStepThatFailsEndsTheBootBeforeTheLaunchScene) {
    // The launch scene's address names nothing in the catalog.
    assets_->assets.erase(assets_->assets.begin());
    assets_->WriteCatalog();
    WriteCatalogue();
    Boot();
    EXPECT_EQ(MainScene::LastBootOutcome(), MainScene::BootOutcome::Failed);
    EXPECT_TRUE(log.HasError(MainScene::kLaunchSceneAddress));
    const auto events = BootSceneEvents();
    EXPECT_EQ(std::find(events.begin(), events.end(), "10113017"), events.end());
    EXPECT_EQ(gameFlowObject::Instance, nullptr);
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
}

TEST_F(BootTest, ALaunchVideoThatNeverPlaysCostsItsTimeOutsOnly) {
    std::filesystem::remove(files_->package() + "/" + MainScene::kLaunchVideo);
    std::erase_if(rows_, [](const CatalogueRow& row) { return row.name == MainScene::kLaunchVideo; });
    WriteCatalogue();
    Boot();
    EXPECT_EQ(BootSceneEvents(), kFirstLaunch);
    EXPECT_FALSE(GameLaunchVideoPlayer::Instance()->isPlaying());
    ASSERT_NE(gameFlowObject::Instance, nullptr);
}

}  // namespace

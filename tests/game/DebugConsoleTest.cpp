// The debug console: its registry of named actions, the console component and
// its installer, the switch the boot uses, and the actions a development
// build's script environment registers.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/Application.h"
#include "engine/DebugConsole.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture2D.h"
#include "game/ConsoleActionsOnDev.h"
#include "game/DebugConsoleInstaller.h"
#include "game/DebugConsoleUtils.h"
#include "game/GameFlowFixture.h"
#include "game/gameFlowObject.h"
#include "graphics/SpriteToMeshRenderer.h"

namespace {

using Orvel::DebugConsole;
using Orvel::GameObject;
using Names = std::vector<std::string>;

// The order counts: names are compared as a list in the order of their first registration.
const Names kDevActions = {"SpriteToMesh_ShowAsSprite", "SpriteToMesh_ShowAsMesh"};

// A body for tests that look only at names; registration refuses an empty one.
void Nothing() {}

class DebugConsoleTest : public EngineTest {
protected:
    // Without the purge, a ConsoleActionsOnDev made by one test would still be there for the next
    // test that asks for the instance.
    void TearDown() override {
        EngineTest::TearDown();
        SingletonPool::PurgeAllInstances();
    }

    // Every console component of the loaded scenes.
    static std::vector<DebugConsole*> Consoles() {
        // Looks at root objects only, not at their children. Destroyed components may still be
        // listed, so they are filtered out with IsNull.
        std::vector<DebugConsole*> found;
        for (const Orvel::Scene* scene : Orvel::SceneManager::GetLoadedScenes())
            for (const GameObject* root : scene->GetRootGameObjects())
                for (DebugConsole* console : root->GetComponents<DebugConsole>())
                    if (!Orvel::IsNull(console)) found.push_back(console);
        return found;
    }
};

TEST_F(DebugConsoleTest, ANameRegisteredAgainKeepsItsPlaceAndRunsTheNewerAction) {
    std::vector<std::string> ran;
    DebugConsole::RegisterAction("a", [&] { ran.push_back("a1"); });
    DebugConsole::RegisterAction("b", [&] { ran.push_back("b"); });
    DebugConsole::RegisterAction("a", [&] { ran.push_back("a2"); });
    // "a" was registered first and keeps the first place although its body was replaced later;
    // running it gives "a2" alone.
    EXPECT_EQ(DebugConsole::ActionNames(), (Names{"a", "b"}));
    EXPECT_TRUE(DebugConsole::RunAction("a"));
    EXPECT_FALSE(DebugConsole::RunAction("c"));
    EXPECT_EQ(ran, (std::vector<std::string>{"a2"}));
}

TEST_F(DebugConsoleTest, UnregisteringATargetRemovesItsActionsOnly) {
    GameObject* mine = GameObject::Create("mine");
    GameObject* other = GameObject::Create("other");
    DebugConsole::RegisterAction("mine1", Nothing, mine);
    DebugConsole::RegisterAction("free", [] {});
    DebugConsole::RegisterAction("theirs", Nothing, other);
    DebugConsole::RegisterAction("mine2", Nothing, mine);
    // A name taken over by another target goes with that target.
    DebugConsole::RegisterAction("mine1", Nothing, other);
    // Null must not match "free", which was registered without a target. The second call then
    // removes just "mine2", since "mine1" by now belongs to the other object and still holds its
    // first place.
    DebugConsole::UnregisterActionsOf(nullptr);
    DebugConsole::UnregisterActionsOf(mine);
    EXPECT_EQ(DebugConsole::ActionNames(), (Names{"mine1", "free", "theirs"}));
}

TEST_F(DebugConsoleTest, AnActionWhoseTargetIsDestroyedIsNeitherListedNorRun) {
    GameObject* target = GameObject::Create("target");
    bool ran = false;
    const auto run = [&] { ran = true; };
    DebugConsole::RegisterAction("gone", run, target);
    DebugConsole::RegisterAction("kept", [] {});
    Orvel::Object::DestroyImmediate(target);
    // Run comes before the listing on purpose of the check: the dead target has to be noticed by
    // RunAction itself, not by an earlier call to ActionNames.
    EXPECT_FALSE(DebugConsole::RunAction("gone"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(DebugConsole::ActionNames(), Names{"kept"});
}

TEST_F(DebugConsoleTest, AnActionMayChangeTheRegistryWhileItRuns) {
    int runs = 0;
    // The running action replaces its own entry. The first run adds 1 and the second runs the
    // replacement, which adds 10, so the sum is 11. RunAction must therefore not depend on the
    // stored entry staying in place during the call.
    DebugConsole::RegisterAction("once", [&] {
        ++runs;
        DebugConsole::RegisterAction("once", [&] { runs += 10; });
    });
    EXPECT_TRUE(DebugConsole::RunAction("once"));
    EXPECT_TRUE(DebugConsole::RunAction("once"));
    EXPECT_EQ(runs, 11);
}

TEST_F(DebugConsoleTest, RefusesActionsWithoutNameOrBodyAndForgetsAllAtReset) {
    EXPECT_THROW(DebugConsole::RegisterAction("", [] {}), std::invalid_argument);
    // The braces make an empty function; it is refused at registration, so a listed action has a
    // body to run.
    EXPECT_THROW(DebugConsole::RegisterAction("empty", {}), std::invalid_argument);
    DebugConsole::RegisterAction("a", [] {});
    // The registry is static and would otherwise carry names from one engine life into the next.
    Orvel::Engine::Reset();
    EXPECT_TRUE(DebugConsole::ActionNames().empty());
}

TEST_F(DebugConsoleTest, TheInstallerAddsThePersistentConsoleWhenItStarts) {
    GameObject* boot = GameObject::Create("DebugConsoleRoot");
    boot->AddComponent<DebugConsoleInstaller>();
    // Adding the installer does not add the console yet; that happens when the installer starts,
    // in the first frame.
    EXPECT_EQ(boot->GetComponent<DebugConsole>(), nullptr);
    Frames(1);
    DebugConsole* console = boot->GetComponent<DebugConsole>();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(boot->GetName(), DebugConsole::kObjectName);
    EXPECT_EQ(boot->scene(), &Orvel::SceneManager::GetPersistentScene());
    EXPECT_EQ(GameObject::Find(DebugConsole::kObjectName), boot);
}

TEST_F(DebugConsoleTest, TheBootSceneComingBackLeavesExactlyOneConsole) {
    GameObject* first = GameObject::Create("installer");
    first->AddComponent<DebugConsoleInstaller>();
    Frames(1);
    DebugConsole* console = first->GetComponent<DebugConsole>();
    ASSERT_NE(console, nullptr);

    // A second installer stands for the boot scene being loaded again. Its console has to give way
    // to the one already there.
    GameObject* again = GameObject::Create("installer");
    again->AddComponent<DebugConsoleInstaller>();
    Frames(1);
    // A second console on the same object goes the same way.
    first->AddComponent<DebugConsole>();
    Frames(1);

    // Compares pointers, so it is the oldest console that must survive, not just one of the three.
    // This also needs the persistent scene to be among the scenes searched.
    EXPECT_EQ(Consoles(), std::vector<DebugConsole*>{console});
    // The newcomer's object belongs to its scene: it is left as it was.
    EXPECT_FALSE(again->IsDestroyed());
    EXPECT_EQ(again->GetName(), "installer");
    EXPECT_NE(again->scene(), &Orvel::SceneManager::GetPersistentScene());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(DebugConsoleTest, EnableDebugConsoleWithoutObjectOrComponentDoesNothing) {
    // The first call finds no object, the second finds an object of the right name without the
    // component. Neither may log.
    Utils::EnableDebugConsole(false);
    GameObject* bare = GameObject::Create(DebugConsole::kObjectName);
    Utils::EnableDebugConsole(false);
    EXPECT_EQ(bare->GetComponent<DebugConsole>(), nullptr);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DebugConsoleTest, EnableDebugConsoleSwitchesTheConsoleComponent) {
    // The object is made under the name "any", and the switch still has to find its console.
    DebugConsole* console = GameObject::Create("any")->AddComponent<DebugConsole>();
    Utils::EnableDebugConsole(false);
    EXPECT_FALSE(console->enabled());
    Utils::EnableDebugConsole(true);
    EXPECT_TRUE(console->enabled());
    // The actions do not depend on the switch.
    Utils::EnableDebugConsole(false);
    bool ran = false;
    DebugConsole::RegisterAction("a", [&] { ran = true; });
    EXPECT_TRUE(DebugConsole::RunAction("a"));
    EXPECT_TRUE(ran);
}

// A sprite object with its generated mesh, as the content brings it.
struct MeshSprite {
    Orvel::SpriteRenderer* sprite = nullptr;
    Orvel::MeshRenderer* mesh = nullptr;
    // What the change event reported, oldest first; true means the mesh is shown.
    std::vector<bool> shown;
};

// The listener keeps a reference to `made`, so the caller's struct must stay in place for as long
// as the component can raise the event.
void MakeMeshSprite(MeshSprite& made, const std::string& name) {
    GameObject* obj = GameObject::Create(name);
    // The object stays inactive until renderer, mesh and listener are set. Activated earlier, the
    // component would start without them and the first change would be missed.
    obj->SetActive(false);
    made.sprite = obj->AddComponent<Orvel::SpriteRenderer>();
    made.sprite->sprite =
        Orvel::Sprite::Create(Orvel::Texture2D::Create(8, 8), {0, 0, 8, 8}, {0.5f, 0.5f});
    GameObject* generated = GameObject::Create(name + "_mesh");
    made.mesh = generated->AddComponent<Orvel::MeshRenderer>();
    made.mesh->SetSharedMaterial(Orvel::Material::Create("Sprite/Mesh"));
    auto* toMesh = obj->AddComponent<SpriteToMeshRenderer>();
    toMesh->meshRenderer = made.mesh;
    toMesh->AutoGenerateMeshObject = generated;
    toMesh->OnSpriteMeshShowChanged.Add([&made](bool mesh) { made.shown.push_back(mesh); });
    obj->SetActive(true);
}

TEST_F(DebugConsoleTest, TheTwoActionsSwitchEveryScannedRenderer) {
    MeshSprite inScene, persistent;
    MakeMeshSprite(inScene, "inScene");
    MakeMeshSprite(persistent, "persistent");
    // One renderer moves to the persistent scene, so the action has to scan that scene as well as
    // the active one.
    Orvel::SceneManager::DontDestroyOnLoad(persistent.sprite->gameObject());
    Singleton<Logic::ConsoleActionsOnDev>::Instance()->RegisterActions();
    ASSERT_EQ(DebugConsole::ActionNames(), kDevActions);

    EXPECT_TRUE(DebugConsole::RunAction("SpriteToMesh_ShowAsSprite"));
    for (const MeshSprite* s : {&inScene, &persistent}) {
        EXPECT_TRUE(s->sprite->enabled());
        EXPECT_FALSE(s->mesh->enabled());
    }
    EXPECT_TRUE(DebugConsole::RunAction("SpriteToMesh_ShowAsMesh"));
    for (const MeshSprite* s : {&inScene, &persistent}) {
        EXPECT_FALSE(s->sprite->enabled());
        EXPECT_TRUE(s->mesh->enabled());
        // The first true comes from activation, before an action ran; showing the sprite adds
        // false, and showing the mesh adds true again.
        EXPECT_EQ(s->shown, (std::vector<bool>{true, false, true}));
    }
}

TEST_F(DebugConsoleTest, TheManagerKeepsAPersistentObjectAndEndsItWithItsActions) {
    const auto manager = Singleton<Logic::ConsoleActionsOnDev>::Instance();
    manager->RegisterActions();
    // A reference of the test's own, because the manager that holds the other one is destroyed
    // below.
    const Orvel::Ref<GameObject> go = manager->go;
    ASSERT_FALSE(go.IsNull());
    EXPECT_EQ(go->GetName(), "ConsoleActionsOnDev");
    EXPECT_EQ(go->scene(), &Orvel::SceneManager::GetPersistentScene());
    EXPECT_EQ(go->GetComponent<Logic::ConsoleActions>(), manager->consoleActions.Get());

    DebugConsole::RegisterAction("other", [] {});
    Singleton<Logic::ConsoleActionsOnDev>::DestroyInstance();
    // The names disappear at once, while the object lives until the end of the frame. "other" has
    // no target and is not touched.
    EXPECT_EQ(DebugConsole::ActionNames(), Names{"other"});
    EXPECT_FALSE(go.IsNull());  // destroyed at the end of the frame
    Frames(1);
    EXPECT_TRUE(go.IsNull());
}

TEST_F(DebugConsoleTest, TheManagersEndWithItsObjectAlreadyGoneDoesNothing) {
    const auto manager = Singleton<Logic::ConsoleActionsOnDev>::Instance();
    manager->RegisterActions();
    // The object goes before its manager, so the manager's end must cope with a reference that has
    // become null.
    Orvel::Object::DestroyImmediate(manager->go.Get());
    Singleton<Logic::ConsoleActionsOnDev>::DestroyInstance();
    EXPECT_FALSE(Singleton<Logic::ConsoleActionsOnDev>::HasInstance());
    EXPECT_TRUE(log.errors().empty());
    // The actions went with their component.
    EXPECT_TRUE(DebugConsole::ActionNames().empty());
    EXPECT_FALSE(DebugConsole::RunAction("SpriteToMesh_ShowAsSprite"));
}

// The environment start in a development build and in any other build.
class ConsoleActionsStartTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        saved_ = {Orvel::Application::streamingAssetsPath(),
                  Orvel::Application::persistentDataPath(), Orvel::Application::isDebugBuild(),
                  Orvel::Application::platform()};
        // The launch needs a main script in the package; an empty one is enough, since these tests
        // look at what the start itself registers.
        Script("main", "");
    }
    void TearDown() override {
        GameFlowTest::TearDown();
        Orvel::Application::Configure(saved_);
    }
    // Configure takes the whole settings record, so the saved one is copied and a single flag
    // changed. Call it before Launch, because the start of the environment decides whether actions
    // are registered.
    void DevelopmentBuild(bool on) {
        Orvel::ApplicationSettings settings = saved_;
        settings.isDebugBuild = on;
        Orvel::Application::Configure(settings);
    }

    Orvel::ApplicationSettings saved_;
};

TEST_F(ConsoleActionsStartTest, ADevelopmentBuildListsTheTwoActionsOnceAlsoAfterARestart) {
    DevelopmentBuild(true);
    gameFlowObject* flow = Launch();
    EXPECT_EQ(DebugConsole::ActionNames(), kDevActions);

    // A restart ends the component, which purges every singleton; the next
    // launch scene starts a new environment.
    Orvel::Object::DestroyImmediate(flow->gameObject());
    EXPECT_TRUE(DebugConsole::ActionNames().empty());
    Launch();
    // The same list of two again: the second start neither lost the actions nor added them twice.
    EXPECT_EQ(DebugConsole::ActionNames(), kDevActions);
    EXPECT_TRUE(DebugConsole::RunAction("SpriteToMesh_ShowAsMesh"));
}

TEST_F(ConsoleActionsStartTest, ABuildThatIsNotADevelopmentBuildListsNone) {
    DevelopmentBuild(false);
    Launch();
    EXPECT_TRUE(DebugConsole::ActionNames().empty());
    // HasInstance asks without creating, which Instance would do, so this shows that the manager
    // was never made.
    EXPECT_FALSE(Singleton<Logic::ConsoleActionsOnDev>::HasInstance());
    EXPECT_EQ(GameObject::Find("ConsoleActionsOnDev"), nullptr);
}

TEST_F(ConsoleActionsStartTest, TheScriptsSwitchTheConsole) {
    DebugConsole* console = GameObject::Create("any")->AddComponent<DebugConsole>();
    Launch();
    Env().DoString("Host.Utils.EnableDebugConsole(false)");
    EXPECT_FALSE(console->enabled());
    Env().DoString("Host.Utils.EnableDebugConsole(true)");
    EXPECT_TRUE(console->enabled());
}

}  // namespace

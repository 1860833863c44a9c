/*
 * Tests loading, creating and replacing scenes, and which scene an object belongs to. A scene path
 * is tied to a builder function, and a requested load takes effect on the next frame, so the tests
 * ask for a load, run one frame and then look at the result. Objects moved to the persistent scene
 * survive a load, while the other scenes are replaced. Failures are read from the operation and
 * from the log that the fixture captures.
 */
#include <stdexcept>
#include <string>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

// Counts its Start calls in itself, but reports its destruction through a pointer, since the
// component can no longer be read once it is destroyed.
class Counter : public Behaviour {
public:
    void Start() override { ++starts; }
    void OnDestroy() override {
        // Tests that do not care about destruction leave the pointer null.
        if (destroyed) ++*destroyed;
    }
    int starts = 0;
    int* destroyed = nullptr;  // outlives the component
};

class Scenes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The builder creates its object without naming a scene; the object is expected to land in
        // the scene being loaded.
        SceneManager::RegisterSceneBuilder("Scenes/Battle.scene", [](Scene& scene) {
            GameObject::Create("battle root");
            builtInto = &scene;
        });
    }
    // Static, so the builder can write it without capturing the fixture. It keeps its value
    // between tests, so it means something only after a load of the battle scene in the same test.
    static inline Scene* builtInto = nullptr;
};

}  // namespace

TEST_F(Scenes, LoadReplacesSceneObjectsButKeepsPersistentOnes) {
    auto* plain = GameObject::Create("plain");
    int plainDestroyed = 0;
    plain->AddComponent<Counter>()->destroyed = &plainDestroyed;
    Ref<GameObject> plainRef(plain);
    auto* keeper = GameObject::Create("keeper");
    auto* keeperChild = GameObject::Create("keeper child");
    keeperChild->transform()->SetParent(keeper->transform());
    SceneManager::DontDestroyOnLoad(keeper);
    // Only the parent was passed in; its child moves along with it.
    EXPECT_EQ(keeperChild->scene(), &SceneManager::GetPersistentScene());
    EXPECT_EQ(SceneManager::GetPersistentScene().name(), "DontDestroyOnLoad");

    SceneManager::LoadScene("Scenes/Battle.scene");
    EXPECT_EQ(GameObject::Find("battle root"), nullptr);  // next frame
    Frames(1);

    EXPECT_TRUE(plainRef.IsNull());
    // Exactly one: the load must destroy the object, and must not do so twice.
    EXPECT_EQ(plainDestroyed, 1);
    Scene& active = SceneManager::GetActiveScene();
    EXPECT_EQ(&active, builtInto);
    EXPECT_EQ(active.name(), "Battle");
    EXPECT_EQ(active.path(), "Scenes/Battle.scene");
    EXPECT_TRUE(active.isLoaded());
    ASSERT_EQ(active.rootCount(), 1);
    EXPECT_EQ(active.GetRootGameObjects()[0]->GetName(), "battle root");
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_NE(GameObject::Find("keeper/keeper child"), nullptr);
    // The new scene and the persistent one; the scene that was replaced is gone from the list.
    EXPECT_EQ(SceneManager::GetLoadedScenes().size(), 2u);
}

// A child lives in the scene of its root, so it cannot be made persistent by itself. The call
// leaves it where it was, and passing null has to return normally too.
TEST_F(Scenes, DontDestroyOnLoadRefusesChildObjects) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    SceneManager::DontDestroyOnLoad(child);
    EXPECT_EQ(child->scene(), &SceneManager::GetActiveScene());
    SceneManager::DontDestroyOnLoad(nullptr);
    bool warned = false;
    for (auto& e : log.entries()) warned = warned || e.type == LogType::Warning;
    EXPECT_TRUE(warned);
}

TEST_F(Scenes, AsyncLoadReportsDoneAndBuiltObjectsStartThatFrame) {
    SceneManager::RegisterSceneBuilder(
        "Scenes/Town.scene", [](Scene&) { GameObject::Create("town")->AddComponent<Counter>(); });
    // The handle is taken before the load happens and is expected to follow it: not done with
    // progress 0 now, done with progress 1 after the frame.
    AsyncOperation op = SceneManager::LoadSceneAsync("Scenes/Town.scene");
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(op.progress(), 0);
    Frames(1);
    EXPECT_TRUE(op.isDone());
    EXPECT_EQ(op.progress(), 1);
    EXPECT_TRUE(op.error().empty());
    EXPECT_EQ(GameObject::Find("town")->GetComponent<Counter>()->starts, 1);
}

TEST_F(Scenes, UnregisteredPathIsAnErrorAndLoadsNothing) {
    GameObject::Create("stays");
    AsyncOperation op = SceneManager::LoadSceneAsync("Scenes/Missing.scene");
    // There is nothing to wait for, so the operation is already finished when it is returned, and
    // carries the path in its error.
    EXPECT_TRUE(op.isDone());
    EXPECT_NE(op.error().find("Scenes/Missing.scene"), std::string::npos);
    SceneManager::LoadScene("Scenes/Missing.scene");
    Frames(1);
    EXPECT_NE(GameObject::Find("stays"), nullptr);
    // One from the asynchronous call and one from the plain call.
    EXPECT_EQ(log.errors().size(), 2u);
}

// An exception from a builder does not escape the frame; its text ends up in both the operation
// and the log. The load is not rolled back: the broken scene is the active one afterwards.
TEST_F(Scenes, FailingBuilderIsLoggedAndTheLoadEnds) {
    SceneManager::RegisterSceneBuilder("Scenes/Broken.scene", [](Scene&) {
        GameObject::Create("half built");
        throw std::runtime_error("bad scene file");
    });
    AsyncOperation op = SceneManager::LoadSceneAsync("Scenes/Broken.scene");
    Frames(1);
    EXPECT_TRUE(op.isDone());
    EXPECT_NE(op.error().find("bad scene file"), std::string::npos);
    EXPECT_TRUE(log.HasError("bad scene file"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Broken");
}

TEST_F(Scenes, CreateSceneAndReparentAcrossScenes) {
    Scene& extra = SceneManager::CreateScene("Extra");
    // Scene names must be unique among loaded scenes, and the refused call adds nothing to the
    // count checked next.
    EXPECT_THROW(SceneManager::CreateScene("Extra"), std::invalid_argument);
    EXPECT_EQ(SceneManager::GetLoadedScenes().size(), 3u);

    auto* keeper = GameObject::Create("keeper");
    SceneManager::DontDestroyOnLoad(keeper);
    auto* moved = GameObject::Create("moved");
    moved->transform()->SetParent(keeper->transform());
    EXPECT_EQ(moved->scene(), &SceneManager::GetPersistentScene());
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    // Detaching does not send the object back to the scene it came from. It becomes a second root
    // beside keeper in the persistent scene.
    moved->transform()->SetParent(nullptr);
    EXPECT_EQ(SceneManager::GetPersistentScene().rootCount(), 2);
    // Creating a scene does not make it active, so none of the objects made since went into it.
    EXPECT_EQ(extra.rootCount(), 0);

    SceneManager::LoadScene("Scenes/Battle.scene");
    Frames(1);
    EXPECT_EQ(SceneManager::GetLoadedScenes().size(), 2u);  // "Extra" went with the load
}

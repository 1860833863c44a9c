/*
 * Follows the AudioManager singleton from creation to purge and counts the scene objects it leaves
 * behind, from C++ and from scripts. The singleton and its root object are meant to live and die
 * together, so the tests compare the pool's view with a search of the loaded scenes. Both are
 * shared by the whole process, and the fixture therefore purges the pool around each test.
 */
#include "graphics/AudioManager.h"

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/AudioListener.h"
#include "engine/EngineFixture.h"
#include "engine/SceneManager.h"
#include "graphics/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using Framework::AudioManager;

class AudioManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Singletons left by an earlier test would otherwise be taken for this test's own.
        SingletonPool::PurgeAllInstances();
    }
    void TearDown() override {
        // Purging comes first because it destroys a scene object, which needs the engine still
        // running.
        SingletonPool::PurgeAllInstances();
        EngineTest::TearDown();
    }

    // Looks only at root objects and skips those already destroyed. The loaded scenes include the
    // persistent one, where the manager's object lives.
    static std::vector<Orvel::GameObject*> AudioObjects() {
        std::vector<Orvel::GameObject*> found;
        for (Orvel::Scene* scene : Orvel::SceneManager::GetLoadedScenes())
            for (Orvel::GameObject* root : scene->GetRootGameObjects())
                if (!Orvel::IsNull(root) && root->GetName() == "AudioManager")
                    found.push_back(root);
        return found;
    }
};

TEST_F(AudioManagerTest, CreateInstanceMakesOnePersistentObjectWithOneListener) {
    Singleton<AudioManager>::CreateInstance();
    // The second call must find the existing singleton and not add another object or listener.
    Singleton<AudioManager>::CreateInstance();
    const auto objects = AudioObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], Singleton<AudioManager>::Instance()->GetRootObject());
    EXPECT_EQ(objects[0]->scene(), &Orvel::SceneManager::GetPersistentScene());
    EXPECT_EQ(objects[0]->GetComponents<Orvel::AudioListener>().size(), 1u);
    // Until the scripts install them there are no delegates.
    const auto manager = Singleton<AudioManager>::Instance();
    EXPECT_FALSE(manager->LuaPlayAudioAgent || manager->LuaStopAudioAgent ||
                 manager->LuaAudioConfigurationChanged);
}

TEST_F(AudioManagerTest, APurgeDestroysTheObjectAndTheNextUseMakesAFreshOne) {
    Singleton<AudioManager>::CreateInstance();
    const Orvel::Ref<Orvel::GameObject> first =
        Singleton<AudioManager>::Instance()->GetRootObject();
    SingletonPool::PurgeAllInstances();
    EXPECT_FALSE(Singleton<AudioManager>::HasInstance());
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(AudioObjects().empty());

    // Asking for the instance is enough to build a new manager together with its object; no
    // CreateInstance is needed.
    Singleton<AudioManager>::Instance();
    EXPECT_EQ(AudioObjects().size(), 1u);
}

TEST_F(AudioManagerTest, APurgeAfterTheObjectWasDestroyedElsewhereIsQuiet) {
    Singleton<AudioManager>::CreateInstance();
    // The manager still exists at this point but its object is gone, so its clean-up has to notice
    // that and not destroy it a second time or log an error.
    Orvel::Object::DestroyImmediate(Singleton<AudioManager>::Instance()->GetRootObject());
    SingletonPool::PurgeAllInstances();
    EXPECT_FALSE(Singleton<AudioManager>::HasInstance());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(AudioManagerTest, ScriptsReachTheSingleton) {
    Lua::Env env;
    env.Register(RegisterCoreBindings).Register(RegisterGraphicsBindings);
    EXPECT_FALSE(LuaTest::Eval<bool>(env, "return Host.Framework.AudioManager.HasInstance()"));
    env.DoString("Host.Framework.AudioManager.CreateInstance()");
    // The Instance property and the GetInstance function must give scripts the same object, so
    // they can be used interchangeably.
    EXPECT_TRUE(LuaTest::Eval<bool>(env,
                                    "return Host.Framework.AudioManager.Instance == "
                                    "Host.Framework.AudioManager.GetInstance()"));
    EXPECT_EQ(AudioObjects().size(), 1u);
    env.DoString("Host.Framework.AudioManager.DestroyInstance()");
    EXPECT_TRUE(AudioObjects().empty());
    env.Dispose();
}

}  // namespace

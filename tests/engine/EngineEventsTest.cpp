/*
 * Checks the events the engine sends to behaviours, along with the component factory, basic object
 * properties, injected keys and the clock. Small behaviours record what reaches them into
 * containers owned by the test, which then drives the engine by pausing, quitting or running
 * frames of known length. Input and time change at the start of a frame, so a value set between
 * frames is looked at after the next one. Several tests end with a reset to show which state it
 * clears.
 */
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/Behaviour.h"
#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"

using namespace Orvel;

namespace {

// The flag shows whether Awake has already run by the time a creating call returns.
class Spinner : public Behaviour {
public:
    void Awake() override { awake = true; }
    bool awake = false;
};

}  // namespace

using EngineEvents = EngineTest;

TEST_F(EngineEvents, EnginePauseAndQuitReachBehaviours) {
    struct Listener : Behaviour {
        std::vector<std::string>* seen = nullptr;
        void OnApplicationPause(bool paused) override {
            seen->push_back(paused ? "pause" : "resume");
        }
        void OnApplicationQuit() override { seen->push_back("quit"); }
        void OnDestroy() override { seen->push_back("destroy"); }
    };
    std::vector<std::string> seen;
    GameObject::Create("l")->AddComponent<Listener>()->seen = &seen;
    Application::quitting().Add([&] { seen.push_back("quitting"); });
    Engine::Pause(true);
    Engine::Pause(false);
    EXPECT_TRUE(Engine::isPlaying());
    Engine::Quit();
    EXPECT_FALSE(Engine::isPlaying());
    // On quitting, the behaviours hear of it first, then the application-wide handlers, and the
    // objects are destroyed last, so handlers still find them alive.
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "quit", "quitting", "destroy"}));
    Engine::Reset();
    EXPECT_TRUE(Engine::isPlaying());
}

TEST_F(EngineEvents, ComponentFactoryMakesRegisteredTypes) {
    ComponentFactory::Register<Spinner>("Spinner");
    auto* obj = GameObject::Create("o");
    // The factory returns a general component pointer, so the cast also proves that the registered
    // type was made. Awake has run before the call returns.
    auto* made = dynamic_cast<Spinner*>(ComponentFactory::Create(obj, "Spinner"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->awake);
    EXPECT_EQ(obj->GetComponent<Spinner>(), made);
    EXPECT_TRUE(ComponentFactory::IsRegistered("Spinner"));
    EXPECT_THROW(ComponentFactory::Create(obj, "NoSuchType"), std::invalid_argument);
    EXPECT_THROW(ComponentFactory::Create(nullptr, "Spinner"), std::invalid_argument);
    Object::DestroyImmediate(obj);
    // A destroyed object is refused like a null one; its memory is still readable because no frame
    // has ended yet.
    EXPECT_THROW(ComponentFactory::Create(obj, "Spinner"), std::invalid_argument);
    Frames(1);
}

TEST_F(EngineEvents, GameObjectBasics) {
    auto* obj = GameObject::Create("hero");
    EXPECT_EQ(obj->tag(), "Untagged");
    EXPECT_EQ(obj->layer(), 0);
    obj->SetLayer(31);
    // Layers run from 0 to 31, and a refused value leaves the old one in place.
    EXPECT_THROW(obj->SetLayer(32), std::out_of_range);
    EXPECT_THROW(obj->SetLayer(-1), std::out_of_range);
    EXPECT_EQ(obj->layer(), 31);
    EXPECT_EQ(obj->components().size(), 1u);
    EXPECT_EQ(obj->GetComponent<Transform>(), obj->transform());

    auto* first = obj->AddComponent<Spinner>();
    auto* second = obj->AddComponent<Spinner>();
    EXPECT_EQ(obj->GetComponent<Spinner>(), first);
    EXPECT_EQ(obj->GetComponents<Spinner>(), (std::vector<Spinner*>{first, second}));
    // A search by base type finds both spinners, while the transform, which is also a component,
    // does not count as a behaviour.
    EXPECT_EQ(obj->GetComponents<Behaviour>().size(), 2u);
    // A component has no name of its own: setting it renames the object.
    first->SetName("renamed");
    EXPECT_EQ(obj->GetName(), "renamed");

    auto* child = GameObject::Create("child");
    child->transform()->SetParent(obj->transform());
    auto* inChild = child->AddComponent<Spinner>();
    // The object's own spinners have to go first, because the search looks at the object before
    // its children and would return one of them.
    Object::DestroyImmediate(first);
    Object::DestroyImmediate(second);
    EXPECT_EQ(obj->GetComponentInChildren<Spinner>(), inChild);
    child->SetActive(false);
    EXPECT_EQ(obj->GetComponentInChildren<Spinner>(), nullptr);
    EXPECT_EQ(obj->GetComponentInChildren<Spinner>(true), inChild);
    Frames(1);
}

TEST_F(EngineEvents, InjectedKeysAreDownForTheFollowingFrameOnly) {
    struct BackKey : Behaviour {
        std::vector<int>* frames = nullptr;
        void Update() override {
            if (Input::GetKeyDown(KeyCode::Escape)) frames->push_back(Time::frameCount());
            // Injecting during Update of frame 2 is too late for that frame, so the key is down in
            // frame 3. Together with the key injected before frame 1 this gives 1 and 3, and
            // nothing in 2 or 4.
            if (Time::frameCount() == 2) Input::InjectKeyDown(KeyCode::Escape);
        }
    };
    std::vector<int> frames;
    GameObject::Create("listener")->AddComponent<BackKey>()->frames = &frames;
    Input::InjectKeyDown(KeyCode::Escape);
    // An injected key waits in a queue until the next frame begins.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    Frames(4);
    EXPECT_EQ(frames, (std::vector<int>{1, 3}));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));

    // Keys may be injected from another thread; the join makes sure the key is queued before the
    // frame starts.
    std::thread([] { Input::InjectKeyDown(KeyCode::Return); }).join();
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
    // The reset drops a key that is still waiting, so it does not leak into the next run.
    Input::InjectKeyDown(KeyCode::Escape);
    Engine::Reset();
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(EngineEvents, TimeAdvancesAtFrameStart) {
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    Time::SetTimeScale(0.5f);
    // At half speed the frames add 0.1 and 0.05 to the scaled time, 0.15 in all, while the
    // unscaled time reaches 0.3. The two delta values describe the last frame alone.
    Engine::RunFrame(0.2f);
    Engine::RunFrame(0.1f);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.15f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.3f);
    EXPECT_GE(Time::realtimeSinceStartup(), 0.0f);

    for (float bad :
         {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW(Time::SetTimeScale(bad), std::invalid_argument) << bad;
    EXPECT_THROW(Time::SetFixedDeltaTime(0), std::invalid_argument);
    // The refused values have left the earlier scale untouched.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);

    Engine::Reset();
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::time(), 0);
}

TEST_F(EngineEvents, ResetInsideAnEngineEventIsRefused) {
    struct Resetter : Behaviour {
        void OnApplicationPause(bool) override { Engine::Reset(); }
    };
    auto* obj = GameObject::Create("r");
    obj->AddComponent<Resetter>();
    // Pause calls the behaviour, which asks for a reset while the engine is still going through
    // its objects. The reset is refused with a logged error, so the object survives and the next
    // frame runs normally.
    Engine::Pause(true);
    EXPECT_TRUE(log.HasError("cannot be called inside a frame or an engine event"));
    EXPECT_FALSE(obj->IsDestroyed());
    Frames(1);
}
